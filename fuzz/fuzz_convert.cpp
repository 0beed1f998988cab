// Any bytes as the input of griv convert, run whole (reader, header
// detection, conversion, the CSV or GeoJSON writer, -o) with options picked by
// the first byte. Whenever the run gets to its end:
//   - the counts add up: every record read is the header, a converted row or
//     a rejected one;
//   - the CSV output reads back with Python's quoting rules (RFC 4180): a
//     header, then one record per converted row, each as wide as the header,
//     every number finite;
//   - the GeoJSON output is JSON (no NaN, no Infinity) with one feature per
//     converted row.
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/convert_command.hpp"
#include "intake/row_reader.hpp"
#include "griv/griv.hpp"
#include "text/utf8.hpp"

using namespace griv::cli;
using namespace griv::intake;

namespace {

[[noreturn]] void fail(const char* why) {
    std::fprintf(stderr, "fuzz_convert: %s\n", why);
    std::abort();
}

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// CSV records as Python's csv module reads them (quotes doubled inside a
// quoted field, which may hold the separator and line ends); records end CRLF.
std::vector<std::vector<std::string>> read_csv(std::string_view t, char sep) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    std::size_t i = 0;
    bool quoted_field = false;
    while (i < t.size()) {
        const char c = t[i];
        if (field.empty() && !quoted_field && c == '"') {
            quoted_field = true;
            ++i;
            for (;;) {
                if (i >= t.size()) fail("CSV: a quote left open");
                if (t[i] == '"') {
                    if (i + 1 < t.size() && t[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += t[i++];
            }
            if (i < t.size() && t[i] != sep && t[i] != '\r') fail("CSV: text after a closing quote");
            continue;
        }
        if (c == sep) {
            row.push_back(std::move(field));
            field.clear();
            quoted_field = false;
            ++i;
        } else if (c == '\r') {
            if (i + 1 >= t.size() || t[i + 1] != '\n') fail("CSV: a CR without LF");
            row.push_back(std::move(field));
            field.clear();
            quoted_field = false;
            rows.push_back(std::move(row));
            row.clear();
            i += 2;
        } else {
            if (c == '"' || c == '\n') fail("CSV: a quote or line end in an unquoted field");
            field += c;
            ++i;
        }
    }
    if (!row.empty() || !field.empty()) fail("CSV: the last record does not end CRLF");
    return rows;
}

// A strict JSON reader (RFC 8259): true when the whole text is one value.
class Json {
public:
    explicit Json(std::string_view t) : t_(t) {}
    bool whole() {
        space();
        if (!value(0)) return false;
        space();
        return i_ == t_.size();
    }
private:
    void space() {
        while (i_ < t_.size() && (t_[i_] == ' ' || t_[i_] == '\n' || t_[i_] == '\r' || t_[i_] == '\t'))
            ++i_;
    }
    bool eat(char c) {
        if (i_ < t_.size() && t_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool literal(std::string_view w) {
        if (t_.substr(i_, w.size()) != w) return false;
        i_ += w.size();
        return true;
    }
    bool string() {
        if (!eat('"')) return false;
        while (i_ < t_.size()) {
            const auto c = static_cast<unsigned char>(t_[i_++]);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c == '\\') {
                if (i_ >= t_.size()) return false;
                const char e = t_[i_++];
                if (e == 'u') {
                    for (int k = 0; k < 4; ++k, ++i_)
                        if (i_ >= t_.size() || !std::isxdigit(static_cast<unsigned char>(t_[i_])))
                            return false;
                } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                    return false;
                }
                continue;
            }
        }
        return false;
    }
    bool number() {
        const std::size_t start = i_;
        eat('-');
        if (eat('0')) {
        } else if (i_ < t_.size() && t_[i_] >= '1' && t_[i_] <= '9') {
            while (i_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[i_]))) ++i_;
        } else {
            return false;
        }
        if (eat('.')) {
            if (i_ >= t_.size() || !std::isdigit(static_cast<unsigned char>(t_[i_]))) return false;
            while (i_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[i_]))) ++i_;
        }
        if (eat('e') || eat('E')) {
            if (!eat('+')) eat('-');
            if (i_ >= t_.size() || !std::isdigit(static_cast<unsigned char>(t_[i_]))) return false;
            while (i_ < t_.size() && std::isdigit(static_cast<unsigned char>(t_[i_]))) ++i_;
        }
        const double v = std::strtod(std::string(t_.substr(start, i_ - start)).c_str(), nullptr);
        return std::isfinite(v);
    }
    bool value(int depth) {
        if (depth > 64) return false;
        space();
        if (i_ >= t_.size()) return false;
        switch (t_[i_]) {
        case '{': {
            ++i_;
            space();
            if (eat('}')) return true;
            for (;;) {
                space();
                if (!string()) return false;
                space();
                if (!eat(':')) return false;
                if (!value(depth + 1)) return false;
                space();
                if (eat('}')) return true;
                if (!eat(',')) return false;
            }
        }
        case '[': {
            ++i_;
            space();
            if (eat(']')) return true;
            for (;;) {
                if (!value(depth + 1)) return false;
                space();
                if (eat(']')) return true;
                if (!eat(',')) return false;
            }
        }
        case '"': return string();
        case 't': return literal("true");
        case 'f': return literal("false");
        case 'n': return literal("null");
        default: return number();
        }
    }
    std::string_view t_;
    std::size_t i_ = 0;
};

struct Paths {
    std::string dir, input, output;
    Paths() {
        // In memory where there is a tmpfs: -o syncs its file at the end of
        // every run, which on a disk costs far more than the run.
        char shm[] = "/dev/shm/fuzz_convert-XXXXXX";
        char tmp[] = "/tmp/fuzz_convert-XXXXXX";
        const char* made = ::mkdtemp(shm);
        if (made == nullptr) made = ::mkdtemp(tmp);
        if (made == nullptr) fail("mkdtemp");
        dir = made;
        input = dir + "/in.csv";
        output = dir + "/out";
    }
    ~Paths() {
        ::unlink(input.c_str());
        ::unlink(output.c_str());
        ::rmdir(dir.c_str());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const Paths paths;
    const std::uint8_t pick = data[0];
    {
        std::ofstream in(paths.input, std::ios::binary | std::ios::trunc);
        in.write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
    }
    ::unlink(paths.output.c_str());

    static const char* const SOURCES[] = {"wgs84", "gb-west", "cat-siena", "mgrs-wgs84"};
    ConvertOptions o;
    o.from = SOURCES[pick & 3];
    o.to = {"wgs84", "gb-east", "cat-roma", "mgrs-ed50"};
    o.format = (pick & 4) ? "geojson" : "csv";
    o.decimal_comma = !(pick & 4) && (pick & 8);
    o.input = paths.input;
    o.output = paths.output;
    o.quiet = true;
    if ((pick & 16) && o.from != "mgrs-wgs84") o.angles = "dms";
    ::setenv("GRIV_THREADS", (pick & 32) ? "2" : "1", 1);

    ConvertCounts counts;
    const int status = run_convert(o, &counts);
    if (status == 2) return 0;  // a file error: nothing more to check
    if (status != 0 && status != 1) fail("unknown status");
    if ((status == 1) != (counts.rejected > 0)) fail("status and rejections disagree");

    // The records the reader finds in the same bytes.
    std::istringstream again(slurp(paths.input));
    RowReader reader(again);
    Record rec;
    std::string error;
    long records = 0;
    while (reader.next(rec, error)) ++records;
    if (records != (counts.header ? 1 : 0) + counts.converted + counts.rejected)
        fail("the counts do not add up to the records read");

    const std::string out = slurp(paths.output);
    // Whatever bytes came in, the text that goes out is UTF-8.
    if (!griv::utf8::valid(out)) fail("the output is not UTF-8");
    if (o.format == "csv") {
        // A decimal-comma CSV, and it alone, starts with the byte order mark.
        const bool bom = out.rfind(griv::utf8::BOM, 0) == 0;
        if (bom != o.decimal_comma) fail("CSV: the byte order mark");
        const auto rows =
            read_csv(bom ? out.substr(griv::utf8::BOM.size()) : out, o.decimal_comma ? ';' : ',');
        if (rows.empty()) fail("CSV: no header");
        if (static_cast<long>(rows.size()) != counts.converted + 1) fail("CSV: rows and count");
        const std::vector<std::string>& head = rows[0];
        // The converted columns come last, after the code and the kept columns.
        std::vector<griv::SystemId> targets;
        for (const std::string& t : o.to) targets.push_back(*griv::find_system(t));
        const std::vector<griv::Column> converted = griv::columns_of(targets);
        if (head.size() < converted.size() + 1) fail("CSV: fewer columns than converted");
        const std::size_t first = head.size() - converted.size();
        for (std::size_t k = first; k < head.size(); ++k)
            if (head[k] != converted[k - first].name) fail("CSV: a converted column misnamed");
        for (const auto& row : rows) {
            if (row.size() != head.size()) fail("CSV: a record of another width");
            if (&row == &rows[0]) continue;
            for (std::size_t k = first; k < row.size(); ++k) {
                if (head[k] == "mgrs-ed50" || row[k].empty()) continue;
                std::string v = row[k];
                if (o.decimal_comma)
                    for (char& c : v)
                        if (c == ',') c = '.';
                char* end = nullptr;
                const double d = std::strtod(v.c_str(), &end);
                if (end != v.c_str() + v.size() || !std::isfinite(d)) fail("CSV: a value is no finite number");
            }
        }
    } else {
        Json j(out);
        if (!j.whole()) fail("GeoJSON: not JSON");
        // Outside strings only: inside one, its quotes would be escaped.
        constexpr std::string_view FEATURE = "{\"type\":\"Feature\",";
        long features = 0;
        for (std::size_t p = out.find(FEATURE); p != std::string::npos; p = out.find(FEATURE, p + 1))
            ++features;
        if (features != counts.converted) fail("GeoJSON: features and count");
    }
    return 0;
}
