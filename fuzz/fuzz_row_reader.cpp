// Any bytes as a delimited text file (the first byte picks the delimiter or
// detection): the reader never crashes, record lines only grow, every record
// written back fully quoted splits into the same fields, and every number or
// angle it reads is finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "intake/row_reader.hpp"

using namespace griv::intake;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    constexpr Delimiter CHOICES[] = {Delimiter::Unknown, Delimiter::Comma, Delimiter::Semicolon,
                                     Delimiter::Tab, Delimiter::Blanks};
    const Delimiter given = CHOICES[data[0] % 5];
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    RowReader reader(in, given);
    Record rec;
    std::string error;
    long last = 0;
    std::vector<std::string> again;
    while (reader.next(rec, error)) {
        if (rec.line <= last) std::abort();
        last = rec.line;
        const Delimiter d = reader.delimiter();
        if (d == Delimiter::Unknown) std::abort();
        if (!error.empty()) continue;
        std::string text;
        for (std::size_t i = 0; i < rec.fields.size(); ++i) {
            if (i) text += static_cast<char>(d);
            text += '"';
            for (char c : rec.fields[i]) {
                if (c == '"') text += '"';
                text += c;
            }
            text += '"';
        }
        if (!split_fields(text, d, again) || again != rec.fields) std::abort();
        for (const std::string& f : rec.fields) {
            double v = 0;
            if (parse_number(f, d != Delimiter::Comma, v) == NumberStatus::Ok && !std::isfinite(v))
                std::abort();
            for (AngleForm form : {AngleForm::Decimal, AngleForm::Dms, AngleForm::Packed})
                if (parse_angle(f, form, d != Delimiter::Comma, "NS", v).empty() &&
                    !std::isfinite(v))
                    std::abort();
        }
    }
    return 0;
}
