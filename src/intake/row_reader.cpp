/*
 * Turns delimited text into records, and single fields into numbers and angles. RowReader::next
 * drives the reading: it takes physical lines from read_line, passes over blank and '#' lines,
 * brings the text to UTF-8, settles the delimiter if it is still unknown and hands the line to
 * split_fields. The line count, the delimiter once found and the first transcoded line persist in
 * the reader between calls, so records must be taken in order. The number and angle parsers keep
 * no state and work on one field at a time, with parse_number underneath every angle form. Bad
 * input is reported through a status, a flag or a reason text, where an empty text means success.
 */
#include "intake/row_reader.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "text/ascii.hpp"
#include "text/utf8.hpp"

namespace griv::intake {

using ascii::trim;

// Looks only at marks outside quotes and ranks them tab, semicolon, comma, whatever their number.
// The comma comes last because it may be a decimal mark: "A;1,5" is split at the semicolon. A line
// with none of them is taken as separated by blanks.
Delimiter detect_delimiter(std::string_view line) {
    bool quoted = false, tab = false, semicolon = false, comma = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        tab = tab || c == '\t';
        semicolon = semicolon || c == ';';
        comma = comma || c == ',';
    }
    if (tab) return Delimiter::Tab;
    if (semicolon) return Delimiter::Semicolon;
    if (comma) return Delimiter::Comma;
    return Delimiter::Blanks;
}

// Returns false only for a quote left open; the fields read so far, the open one included, stay in
// `out`. When `quoted` is given it gets one entry per field, so the two vectors keep the same
// length.
bool split_fields(std::string_view text, Delimiter delimiter, std::vector<std::string>& out,
                  std::vector<bool>* quoted) {
    out.clear();
    if (quoted) quoted->clear();
    const bool blanks = delimiter == Delimiter::Blanks;
    const char d = static_cast<char>(delimiter);
    auto is_delim = [&](char c) { return blanks ? ascii::is_blank(c) : c == d; };
    // A tab is skipped as padding unless it is the delimiter; skipping it then would swallow empty
    // columns.
    auto skip_blanks = [&](std::size_t& i) {
        while (i < text.size() && (text[i] == ' ' || (text[i] == '\t' && d != '\t'))) ++i;
    };
    std::size_t i = 0;
    // With blanks as delimiter an empty text has no fields; with any other delimiter it has one
    // empty field.
    if (blanks) {
        skip_blanks(i);
        if (i == text.size()) return true;
    }
    for (;;) {
        skip_blanks(i);
        std::string field;
        if (quoted) quoted->push_back(i < text.size() && text[i] == '"');
        if (i < text.size() && text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < text.size()) {
                if (text[i] == '"') {
                    // A doubled quote inside a quoted field stands for one quote and does not
                    // close it.
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                field += text[i++];
            }
            if (!closed) {
                out.push_back(std::move(field));
                return false;
            }
            // Text between the closing quote and the next delimiter is trimmed and joined to the
            // field: "a" b; gives ab.
            const std::size_t start = i;
            while (i < text.size() && !is_delim(text[i])) ++i;
            field += trim(text.substr(start, i - start));
        } else {
            const std::size_t start = i;
            while (i < text.size() && !is_delim(text[i])) ++i;
            field = trim(text.substr(start, i - start));
        }
        out.push_back(std::move(field));
        if (i >= text.size()) break;
        // Trailing blanks add no field, but a trailing mark does: "a;" goes round the loop once
        // more and gives "a" and an empty field.
        if (blanks) {
            skip_blanks(i);
            if (i >= text.size()) break;
        } else {
            ++i;
        }
    }
    return true;
}

RowReader::RowReader(std::istream& in, Delimiter delimiter, Encoding encoding)
    : in_(in), delimiter_(delimiter), encoding_(encoding) {}

// Reads bytes straight from the stream buffer, so it has to set eofbit itself. A last line without
// a newline still counts as a line; false means that no byte was left. Past MAX_LINE_BYTES the
// rest of the line is consumed but not stored, which bounds memory and leaves the next call at the
// start of a line.
bool RowReader::read_line(std::string& line, bool& overlong) {
    line.clear();
    overlong = false;
    std::streambuf* sb = in_.rdbuf();
    bool any = false;
    for (;;) {
        const int c = sb->sbumpc();
        if (c == std::char_traits<char>::eof()) {
            in_.setstate(std::ios::eofbit);
            if (!any) return false;
            break;
        }
        any = true;
        if (c == '\n') break;
        if (line.size() < MAX_LINE_BYTES)
            line += static_cast<char>(c);
        else
            overlong = true;
    }
    // Counts every physical line, also those next() passes over, so reported numbers match the
    // file.
    ++line_;
    // A byte order mark is dropped on the first line only; left in place it would become part of
    // the first field.
    if (first_) {
        first_ = false;
        if (line.compare(0, utf8::BOM.size(), utf8::BOM) == 0) line.erase(0, utf8::BOM.size());
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// False means the end of the input. A line that cannot be used still returns true, with `error`
// set and record.line filled in, so the caller can report it and go on to the next one.
bool RowReader::next(Record& record, std::string& error) {
    error.clear();
    bool overlong = false;
    for (;;) {
        if (!read_line(buffer_, overlong)) return false;
        // Tested before the blank and '#' checks, so an overlong line is reported even when it
        // starts with '#'.
        if (overlong) break;
        const std::string_view t = trim(buffer_);
        if (t.empty() || t.front() == '#') continue;
        break;
    }
    record.line = line_;
    if (overlong) {
        record.fields.clear();
        record.quoted.clear();
        error = "line longer than " + std::to_string(MAX_LINE_BYTES) + " bytes";
        return true;
    }
    switch (encoding_) {
    case Encoding::Detect:
        // Decided line by line: a line that is valid UTF-8 is kept as it is, any other is
        // converted from Windows-1252. first_transcoded_ keeps the number of the first one
        // converted, 0 while there is none.
        if (utf8::valid(buffer_)) break;
        if (first_transcoded_ == 0) first_transcoded_ = line_;
        buffer_ = utf8::from_code_page(buffer_, utf8::CodePage::Windows1252);
        break;
    case Encoding::Utf8:
        if (const std::size_t at = utf8::first_invalid(buffer_); at != std::string::npos) {
            record.fields.clear();
            record.quoted.clear();
            error = "not UTF-8: byte " + std::to_string(at + 1) + " of the line (--encoding)";
            return true;
        }
        break;
    case Encoding::Windows1252:
        buffer_ = utf8::from_code_page(buffer_, utf8::CodePage::Windows1252);
        break;
    case Encoding::Latin1: buffer_ = utf8::from_code_page(buffer_, utf8::CodePage::Latin1); break;
    }
    // The first line that gets this far fixes the delimiter for the rest of the input, so a header
    // decides for the rows below it.
    if (delimiter_ == Delimiter::Unknown) delimiter_ = detect_delimiter(buffer_);
    if (!split_fields(buffer_, delimiter_, record.fields, &record.quoted))
        error = "a quoted field is left open";
    return true;
}

// `value` counts only when the status is Ok: for "12abc" the leading 12 may already have been
// written to it. With decimal_comma both ',' and '.' are taken as the decimal mark, so "1.667,5"
// becomes "1.667.5" and is refused for its second point.
NumberStatus parse_number(std::string_view field, bool decimal_comma, double& value) {
    field = trim(field);
    // from_chars does not accept a leading '+', so it is removed here; the second test keeps "+-5"
    // from passing as -5.
    if (!field.empty() && field.front() == '+') {
        field.remove_prefix(1);
        if (!field.empty() && (field.front() == '+' || field.front() == '-'))
            return NumberStatus::NotANumber;
    }
    // The limit of 64 leaves room in `buf` for the terminating zero that strtod needs.
    if (field.empty() || field.size() > 64) return NumberStatus::NotANumber;
    char buf[65];
    for (std::size_t i = 0; i < field.size(); ++i) {
        char c = field[i];
        if (c == ',' && decimal_comma) c = '.';
        buf[i] = c;
    }
    buf[field.size()] = '\0';
    const char* last = buf + field.size();
    const auto [end, ec] = std::from_chars(buf, last, value, std::chars_format::general);
    // The whole field must be used up; this comes before the range check, so trailing text is
    // never hidden by an overflow.
    if (end != last) return NumberStatus::NotANumber;
    if (ec == std::errc::result_out_of_range) {
        // Too small for a double is zero (1e-400), too large is no number.
        const double v = std::strtod(buf, nullptr);
        if (std::fabs(v) > 1) return NumberStatus::NotFinite;
        value = 0;
        return NumberStatus::Ok;
    }
    if (ec != std::errc()) return NumberStatus::NotANumber;
    // from_chars reads "inf" and "nan" as valid numbers; they are turned away here.
    if (!std::isfinite(value)) return NumberStatus::NotFinite;
    return NumberStatus::Ok;
}

bool has_dms_marks(std::string_view field) {
    for (std::string_view mark : {"\xC2\xB0", "\xC2\xBA", "\xE2\x80\xB2", "\xE2\x80\xB3", "'", "\""})
        if (field.find(mark) != std::string_view::npos) return true;
    return false;
}

// Chooses the most helpful reason for a field that parse_number refused. Thousands separators are
// tried before angle marks because the apostrophe is both: "1'667'342" should get the first hint.
std::string number_problem(std::string_view field, NumberStatus status) {
    if (status == NumberStatus::NotFinite) return "not a finite number";
    field = trim(field);
    if (!field.empty() && (field.front() == '-' || field.front() == '+')) field.remove_prefix(1);
    // Groups of three digits after the first group, split by one mark that
    // is not the decimal one: "1.667.342,65", "1,667,342.65", "1'667'342".
    for (char mark : {'.', ',', '\'', ' '}) {
        // The first group must have one to three characters. In "1.667.342,65" the mark is found
        // at 1, the loop counts the groups 667 and 342 and stops at the ',', which is accepted as
        // the decimal mark because it differs from '.'.
        const std::size_t first = field.find(mark);
        if (first == std::string_view::npos || first == 0 || first > 3) continue;
        std::size_t i = first, groups = 0;
        while (i < field.size() && field[i] == mark && i + 3 < field.size() + 1 &&
               field.substr(i + 1, 3).find_first_not_of("0123456789") == std::string_view::npos &&
               field.substr(i + 1, 3).size() == 3) {
            ++groups;
            i += 4;
        }
        const bool rest = i == field.size() || ((field[i] == '.' || field[i] == ',') && field[i] != mark);
        // One group after a '.' or ',' could be plain decimals, as in "1,667", so these marks need
        // two groups; an apostrophe or a blank needs only one.
        if (groups >= (mark == ',' || mark == '.' ? 2u : 1u) && rest &&
            field.substr(0, first).find_first_not_of("0123456789") == std::string_view::npos)
            return std::string("not a number: thousands separators ('") + mark +
                   "' in " + std::string(field) + "): write it without them";
    }
    if (has_dms_marks(field))
        return "not a number: degree, minute or second marks (--angles dms)";
    return "not a number";
}

namespace {

std::string number_reason(NumberStatus s) {
    return s == NumberStatus::NotFinite ? "not a finite number" : "not a number";
}

// Length of the angle separator at s[i], 0 when there is none.
std::size_t separator_at(std::string_view s, std::size_t i) {
    static constexpr std::string_view SYMBOLS[] = {
        "\xC2\xB0", "\xC2\xBA", "\xE2\x80\xB2", "\xE2\x80\xB3", "''", " ", "\t", ":", "'", "\""};
    for (std::string_view sym : SYMBOLS)
        if (s.substr(i, sym.size()) == sym) return sym.size();
    return 0;
}

// Parts are taken by their order, degrees first, whichever separators stand between them: "45 30
// 15.5 N" and "45:30:15.5N" both give 45 + 30/60 + 15.5/3600 = 45.504306. `degrees` is written
// only on success.
std::string parse_dms(std::string_view f, bool decimal_comma, std::string_view hemispheres,
                      double& degrees) {
    f = trim(f);
    char hemi = 0;
    if (!f.empty() && std::string_view("NSEWnsew").find(f.back()) != std::string_view::npos) {
        hemi = ascii::upper(f.back());
        f.remove_suffix(1);
    } else if (!f.empty() &&
               std::string_view("NSEWnsew").find(f.front()) != std::string_view::npos) {
        hemi = ascii::upper(f.front());
        f.remove_prefix(1);
    }
    f = trim(f);
    // `hemispheres` holds the capital letters allowed for this coordinate; the letter was raised
    // to upper case above, so "n" matches "N".
    if (hemi != 0 && hemispheres.find(hemi) == std::string_view::npos)
        return std::string("hemisphere ") + hemi + " does not fit this coordinate";
    bool negative = false;
    if (!f.empty() && (f.front() == '-' || f.front() == '+')) {
        negative = f.front() == '-';
        f.remove_prefix(1);
    }
    if (negative && hemi != 0) return "both a sign and a hemisphere";
    double parts[3] = {0, 0, 0};
    int count = 0;
    std::size_t i = 0;
    while (i < f.size()) {
        if (const std::size_t sep = separator_at(f, i)) {
            i += sep;
            continue;
        }
        std::size_t start = i;
        while (i < f.size() &&
               ((f[i] >= '0' && f[i] <= '9') || f[i] == '.' || (decimal_comma && f[i] == ',')))
            ++i;
        // i == start means a character that is neither digit, decimal mark nor separator, and
        // without this exit the loop would not advance. The count test keeps a fourth part from
        // being written past the end of `parts`.
        if (i == start || count == 3) return "not an angle in degrees, minutes and seconds";
        const NumberStatus st =
            parse_number(f.substr(start, i - start), decimal_comma, parts[count]);
        if (st != NumberStatus::Ok) return "not an angle in degrees, minutes and seconds";
        ++count;
    }
    if (count == 0) return "not an angle in degrees, minutes and seconds";
    for (int k = 0; k + 1 < count; ++k)
        if (parts[k] != std::floor(parts[k]))
            return "only the last part of an angle may have decimals";
    if (parts[1] >= 60 || parts[2] >= 60) return "minutes or seconds of 60 or more";
    degrees = parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
    // The sign is kept apart until the sum is made, because degrees of zero cannot carry it: "-0
    // 30" must give -0.5.
    if (negative || hemi == 'S' || hemi == 'W') degrees = -degrees;
    return {};
}

// Reads degrees, minutes and seconds run together, counted from the right of the whole part:
// 453015.5 splits into 45, 30 and 15.5 and gives 45.504306, while a short 3000 is 0 degrees 30
// minutes.
std::string parse_packed(std::string_view f, bool decimal_comma, double& degrees) {
    double check = 0;
    // The number itself is not used. The check makes sure the trimmed field is not empty before
    // front() is called and that it has at most one decimal mark.
    const NumberStatus st = parse_number(f, decimal_comma, check);
    if (st != NumberStatus::Ok) return number_reason(st);
    f = trim(f);
    bool negative = false;
    if (f.front() == '-' || f.front() == '+') {
        negative = f.front() == '-';
        f.remove_prefix(1);
    }
    const std::size_t point = f.find_first_of(decimal_comma ? ".," : ".");
    const std::string_view whole = f.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : f.substr(point + 1);
    // Refuses what parse_number lets through but has no digits to unpack, such as the exponent in
    // "1e5".
    for (char c : whole)
        if (c < '0' || c > '9') return "not a packed angle GGPPSS.SSS";
    for (char c : fraction)
        if (c < '0' || c > '9') return "not a packed angle GGPPSS.SSS";
    if (whole.size() > 9) return "not a packed angle GGPPSS.SSS";
    long long w = 0;
    for (char c : whole) w = w * 10 + (c - '0');
    const long long d = w / 10000, m = (w / 100) % 100;
    double s = static_cast<double>(w % 100);
    if (!fraction.empty()) {
        double frac = 0;
        std::string text = "0." + std::string(fraction);
        std::from_chars(text.data(), text.data() + text.size(), frac);
        s += frac;
    }
    if (m >= 60 || s >= 60) return "minutes or seconds of 60 or more";
    degrees = static_cast<double>(d) + static_cast<double>(m) / 60.0 + s / 3600.0;
    if (negative) degrees = -degrees;
    return {};
}

}  // namespace

// Returns an empty string on success, otherwise the reason. `hemispheres` matters to the Dms form
// only; in the others a hemisphere letter makes the field no number.
std::string parse_angle(std::string_view field, AngleForm form, bool decimal_comma,
                        std::string_view hemispheres, double& degrees) {
    switch (form) {
    case AngleForm::Dms: return parse_dms(field, decimal_comma, hemispheres, degrees);
    case AngleForm::Packed: return parse_packed(field, decimal_comma, degrees);
    case AngleForm::Decimal: break;
    }
    const NumberStatus st = parse_number(field, decimal_comma, degrees);
    return st == NumberStatus::Ok ? std::string() : number_problem(field, st);
}

}  // namespace griv::intake
