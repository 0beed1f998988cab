#include "report/dxf.hpp"

#include <string_view>

#include "format/fixed_field.hpp"

namespace griv {

const char DXF_OPENING[] = "0\nSECTION\n2\nENTITIES\n";
const char DXF_TRAILER[] = "0\nENDSEC\n0\nEOF\n";

namespace {

// The drawing is on the Gauss-Boaga west zone, heights on Roma 1940.
constexpr int DRAWING = SYSTEM_INDEX("gb-west");
constexpr int HEIGHT = SYSTEM_INDEX("roma40-mm");
constexpr double TEXT_HEIGHT = 750.0;
constexpr std::string_view MISSING_LABEL = "MISSING CODE";

// Characters a DXF layer name may not hold; CAD programs refuse the whole
// drawing over one of them, so the layer suffix gets "_" instead.
bool bad_in_layer(char c) {
    switch (c) {
    case ' ':
    case '<':
    case '>':
    case '/':
    case '\\':
    case '"':
    case ':':
    case ';':
    case '?':
    case '*':
    case '|':
    case ',':
    case '=':
    case '`': return true;
    default: return false;
    }
}

// The label is the code without its trailing blanks; only ' ' counts as a
// blank, so a tab stays part of the label.
std::string_view label_of(const std::string& codice) {
    std::string_view c(codice);
    if (c.size() > CODE_WIDTH) c = c.substr(0, CODE_WIDTH);
    std::size_t n = c.find_last_not_of(' ');
    if (n == std::string_view::npos) return MISSING_LABEL;
    return c.substr(0, n + 1);
}

void append_layer(std::string& out, char kind, std::string_view label) {
    out.push_back(kind);
    out.push_back('_');
    for (char c : label) out.push_back(bad_in_layer(c) ? '_' : c);
    out.push_back('\n');
}

// An F12.3 field and its line feed.
struct Field12 {
    char text[13];
    explicit Field12(double v) {
        put_f_compile_time<12, 3>(text, v);
        text[12] = '\n';
    }
    std::string_view view() const { return {text, sizeof text}; }
};

}  // namespace

void DXF_ENTITIES(std::string& out, const PointResult& p) {
    const std::string_view label = label_of(p.CODICE);
    const double len = static_cast<double>(label.size());
    const double x = p.at[DRAWING].v[0] - (len * TEXT_HEIGHT) / 2.0;
    const double y = p.at[DRAWING].v[1] + TEXT_HEIGHT / 2.0;
    // Both entities stand at the point's height; the text's size and angle
    // are the same for every point.
    const Field12 height(p.at[HEIGHT].v[2]);
    static const Field12 text_height(TEXT_HEIGHT), text_angle(0.0);

    out.append("0\nPOINT\n8\n");
    append_layer(out, 'P', label);
    out.append("62\n1\n10\n");
    out.append(Field12(p.at[DRAWING].v[0]).view());
    out.append("20\n");
    out.append(Field12(p.at[DRAWING].v[1]).view());
    out.append("30\n");
    out.append(height.view());

    out.append("0\nTEXT\n8\n");
    append_layer(out, 'T', label);
    out.append("62\n1\n10\n");
    out.append(Field12(x).view());
    out.append("20\n");
    out.append(Field12(y).view());
    out.append("30\n");
    out.append(height.view());
    out.append("40\n");
    out.append(text_height.view());
    out.append("50\n");
    out.append(text_angle.view());
    out.append("1\n");
    out.append(label);
    out.push_back('\n');
}

}  // namespace griv
