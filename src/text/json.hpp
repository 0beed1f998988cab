// A strict JSON reader (RFC 8259 numbers: finite, no nan, inf, hex or '+'),
// for the program's small JSON files (fits, systems files). Header only.
// Objects keep their members by name (a repeated name: the last one); each
// value records the line it begins on. Escapes \uXXXX above 0x7F read as '?'.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace griv::json {

// Text that is not JSON: `why`, at 1-based `byte` (a byte order mark
// counted) on `line`, inside the members named by `where` ("a.b"; empty at
// the top).
struct SyntaxError : std::runtime_error {
    SyntaxError(const std::string& why_, std::size_t byte_, int line_, std::string where_)
        : std::runtime_error(why_), why(why_), byte(byte_), line(line_), where(std::move(where_)) {}
    std::string why;
    std::size_t byte;
    int line;
    std::string where;
};

// A JSON value, with the line it begins on (1-based).
struct Value {
    enum Type { Null, Bool, Number, String, Array, Object } type = Null;
    double num = 0;
    std::string str;
    std::vector<Value> items;
    std::map<std::string, Value> members;
    int line = 0;
};

// Reads one document: Parser(text).document(); throws SyntaxError.
class Parser {
public:
    // A byte order mark before the text is passed over.
    explicit Parser(std::string_view s) : s_(s) {
        if (s_.substr(0, 3) == "\xEF\xBB\xBF") s_.remove_prefix(3), offset_ = 3;
    }
    Value document() {
        Value v = value(0);
        blank();
        if (i_ != s_.size()) fail("text after the end");
        return v;
    }

private:
    [[noreturn]] void fail(const std::string& why) const {
        std::string where;
        for (const std::string& k : path_) where += (where.empty() ? "" : ".") + k;
        throw SyntaxError(why, i_ + 1 + offset_, line_at(i_), where);
    }
    // The line of a position at or after every one asked before.
    int line_at(std::size_t at) const {
        for (; counted_ < at && counted_ < s_.size(); ++counted_)
            line_ += s_[counted_] == '\n' ? 1 : 0;
        return line_;
    }
    // A number as JSON writes it: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?,
    // finite as a double.
    double json_number() {
        const std::size_t start = i_;
        auto digits = [&] {
            const std::size_t d = i_;
            while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
            return i_ - d;
        };
        if (i_ < s_.size() && s_[i_] == '-') ++i_;
        if (i_ < s_.size() && s_[i_] == '0')
            ++i_;
        else if (digits() == 0)
            fail("a value expected (numbers are JSON's: no nan, inf, hex or '+')");
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            if (digits() == 0) fail("a number needs digits after its '.'");
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
            if (digits() == 0) fail("a number needs digits in its exponent");
        }
        if (i_ < s_.size() &&
            ((s_[i_] >= 'a' && s_[i_] <= 'z') || (s_[i_] >= 'A' && s_[i_] <= 'Z') ||
             s_[i_] == '.' || (s_[i_] >= '0' && s_[i_] <= '9')))
            fail("not a JSON number");
        double v = 0;
        const auto r = std::from_chars(s_.data() + start, s_.data() + i_, v);
        if (r.ec != std::errc() || !std::isfinite(v)) {
            i_ = start;
            fail("not a finite number");
        }
        return v;
    }
    void blank() {
        while (i_ < s_.size() &&
               (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t'))
            ++i_;
    }
    bool take(char c) {
        blank();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool word(std::string_view w) {
        if (s_.substr(i_, w.size()) != w) return false;
        i_ += w.size();
        return true;
    }
    std::string string() {
        if (!take('"')) fail("a string expected");
        std::string r;
        while (i_ < s_.size() && s_[i_] != '"') {
            char c = s_[i_++];
            if (c == '\\') {
                if (i_ >= s_.size()) break;
                const char e = s_[i_++];
                switch (e) {
                case 'n': c = '\n'; break;
                case 't': c = '\t'; break;
                case 'r': c = '\r'; break;
                case 'b': c = '\b'; break;
                case 'f': c = '\f'; break;
                case 'u': {
                    if (i_ + 4 > s_.size()) fail("a short \\u escape");
                    const unsigned long u =
                        std::strtoul(std::string(s_.substr(i_, 4)).c_str(), nullptr, 16);
                    i_ += 4;
                    c = u < 0x80 ? static_cast<char>(u) : '?';
                    break;
                }
                default: c = e;
                }
            }
            r += c;
        }
        if (i_ >= s_.size()) fail("a string left open");
        ++i_;
        return r;
    }
    Value value(int depth) {
        if (depth > 64) fail("nested too deep");
        blank();
        if (i_ >= s_.size()) fail("a value expected");
        Value v;
        v.line = line_at(i_);
        const char c = s_[i_];
        if (c == '{') {
            ++i_;
            v.type = Value::Object;
            if (take('}')) return v;
            do {
                blank();
                std::string k = string();
                if (!take(':')) fail("':' expected");
                path_.push_back(k);
                v.members[k] = value(depth + 1);
                path_.pop_back();
            } while (take(','));
            if (!take('}')) fail("'}' expected");
        } else if (c == '[') {
            ++i_;
            v.type = Value::Array;
            if (take(']')) return v;
            do v.items.push_back(value(depth + 1));
            while (take(','));
            if (!take(']')) fail("']' expected");
        } else if (c == '"') {
            v.type = Value::String;
            v.str = string();
        } else if (word("true")) {
            v.type = Value::Bool;
            v.num = 1;
        } else if (word("false")) {
            v.type = Value::Bool;
        } else if (word("null")) {
            v.type = Value::Null;
        } else {
            v.num = json_number();
            v.type = Value::Number;
        }
        return v;
    }
    std::string_view s_;
    std::size_t i_ = 0, offset_ = 0;
    std::vector<std::string> path_;    // the members around the value read
    mutable std::size_t counted_ = 0;  // line_ counts the line ends before it
    mutable int line_ = 1;
};

}  // namespace griv::json
