// CXF sheets and their .SUP, read line by line (see cxf.hpp for the layout).
#include "intake/cxf.hpp"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

namespace griv::intake::cxf {
namespace {

namespace fs = std::filesystem;

// The result is a view into the caller's text, so it lasts only as long as that text. The trailing
// '\r' goes too, which lets a file with CRLF line ends read like one with LF.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// Only the ASCII letters change, whatever the locale; the bytes of an accented letter pass through
// as they are.
std::string upper(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// The shown form of a line in a message: quoted, at most 40 bytes.
std::string shown(std::string_view s) {
    return "\"" + std::string(s.substr(0, 40)) + (s.size() > 40 ? "...\"" : "\"");
}

// A number as a sheet writes it: decimal, an optional sign, nothing else.
bool number_of(std::string_view s, double& v) {
    // std::from_chars takes a leading '-' but no '+', so the plus is removed by hand. The second
    // sign test is needed because "+-5" would otherwise read as -5.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '+' || s.front() == '-')) return false;
    }
    if (s.empty()) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The whole text must be consumed: "12,5" stops at the comma and is refused, though v may
    // already hold 12 by then. The finite test is there because from_chars also reads "inf" and
    // "nan".
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(v);
}

bool count_of(std::string_view s, long& v) {
    if (s.empty()) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars accepts a minus sign for a long, hence the test on v. "3.0" and "+3" are refused
    // as well, since a count is digits only.
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && v >= 0;
}

// The lines of a file, trimmed, numbered from 1.
class Lines {
public:
    // The whole file is held in memory, so that a stated count can be compared with the lines left
    // before anything is reserved or read for it.
    explicit Lines(std::istream& in) {
        std::string line;
        while (std::getline(in, line)) lines_.push_back(line);
        // A UTF-8 byte order mark would otherwise stick to the first word and the sheet's kind
        // would not be recognised.
        if (!lines_.empty() && lines_[0].rfind("\xEF\xBB\xBF", 0) == 0) lines_[0].erase(0, 3);
    }
    bool done() const { return at_ >= lines_.size(); }
    // at_ is the zero-based index of the next line, which is also the 1-based number of the line
    // just taken: after the first take both are 1. It is 0 before any take.
    long line() const { return static_cast<long>(at_); }  // of the line last taken
    std::size_t left() const { return lines_.size() - at_; }
    long last() const { return static_cast<long>(lines_.size()); }

    // The next line, or an error saying what `record` still needed.
    std::string_view take(const std::string& what, const std::string& record) {
        // With no line to point at, the error names the file's last one. `record` is appended as
        // it is, so it brings its own leading space. The view returned stays valid as long as this
        // object, because lines_ does not change after the constructor.
        if (done())
            throw SheetError(last(), "the file ends where " + what + " was expected" + record);
        return trim(lines_[at_++]);
    }
    double number(const std::string& what, const std::string& record) {
        const std::string_view s = take(what, record);
        double v = 0;
        // Kept before the conversion, so a caller can have the digits exactly as written and not a
        // double printed again. The next call to number() overwrites it.
        last_text_ = std::string(s);
        if (!number_of(s, v))
            throw SheetError(line(), "expected " + what + record + ", found " + shown(s));
        return v;
    }
    long count(const std::string& what, const std::string& record) {
        const std::string_view s = take(what, record);
        long v = 0;
        if (!count_of(s, v))
            throw SheetError(line(), "expected " + what + record + " (a whole number), found " +
                                           shown(s));
        return v;
    }
    Vertex vertex(const std::string& what, const std::string& record) {
        Vertex v;
        // Each coordinate has a line of its own, x first; two separate statements fix that order.
        v.x = number(what + " x", record);
        v.y = number(what + " y", record);
        return v;
    }

    // The next line, not taken; the file must not be done.
    std::string_view peek() const { return trim(lines_[at_]); }
    // Goes with peek(): the line is looked at first and passed over only once it has proved good,
    // so an error can still be raised on it.
    void skip() { ++at_; }

    // The text of the number last read.
    const std::string& last_text() const { return last_text_; }

private:
    std::vector<std::string> lines_;
    std::size_t at_ = 0;
    std::string last_text_;
};

// The shoelace sum, with coordinates taken from the first vertex so that large map coordinates do
// not cost digits in the products. For (100,100), (104,100), (104,103) the terms are 0, 12 and 0,
// giving an area of 6. The absolute value makes the ring's direction irrelevant, and an empty ring
// gives 0.
double ring_area(const std::vector<Vertex>& ring) {
    double twice = 0;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vertex& a = ring[i];
        // The modulo joins the last vertex to the first; a ring that already repeats its first
        // vertex at the end only adds a zero term.
        const Vertex& b = ring[(i + 1) % n];
        twice += (a.x - ring[0].x) * (b.y - ring[0].y) - (b.x - ring[0].x) * (a.y - ring[0].y);
    }
    return std::fabs(twice) / 2;
}

std::string of_line(const char* record, long line) {
    return std::string(" (") + record + " of line " + std::to_string(line) + ")";
}

// A ring's vertices: at least three; `count` checked against the lines left.
std::vector<Vertex> read_vertices(Lines& lines, long count, long count_line, long least,
                                  const std::string& ring, const std::string& record) {
    // `least` is 3 for a ring and 2 for an open line. The errors on the count carry count_line,
    // since the reader may by now be many lines past the count that is wrong.
    if (count < least)
        throw SheetError(count_line, ring + " of " + std::to_string(count) +
                                         " vertices: at least " + std::to_string(least) +
                                         " are needed" + record);
    // Dividing the lines left, instead of doubling a count taken from the file, keeps the test
    // itself from overflowing. With 7 lines left, 3 vertices pass and 4 are refused. It also
    // bounds the reserve below.
    if (static_cast<std::size_t>(count) > lines.left() / 2)
        throw SheetError(count_line, std::to_string(count) + " vertices" + record +
                                         " need " + std::to_string(2 * count) +
                                         " lines, and the file has " +
                                         std::to_string(lines.left()) + " left");
    std::vector<Vertex> v;
    v.reserve(static_cast<std::size_t>(count));
    // The message made only for a vertex that does not read.
    for (long i = 0; i < count; ++i) {
        Vertex p;
        double* const axes[2] = {&p.x, &p.y};
        for (int k = 0; k < 2; ++k) {
            const char* const axis = k == 0 ? " x" : " y";
            // A lambda, so that the strings are built only when an error needs them and not for
            // every coordinate of a large sheet.
            const auto what = [&] { return "vertex " + std::to_string(i + 1) + " of " + ring + axis; };
            if (lines.done()) lines.take(what(), record);  // throws
            // The line is still in place after peek(), so number() reads it again, fails in the
            // same way and throws with the right line number. This path does not set last_text()
            // for a good vertex.
            if (!number_of(lines.peek(), *axes[k])) lines.number(what(), record);  // throws
            lines.skip();
        }
        v.push_back(p);
    }
    return v;
}

Border read_border(Lines& lines, const SheetName& name) {
    Border b;
    // Must come before any take: the key line was the last one taken by read_sheet, and line()
    // moves on with each field. The other record readers do the same.
    b.line = lines.line();
    const std::string rec = of_line("BORDO", b.line);
    const std::string_view code = lines.take("the code", rec);
    if (code.empty()) throw SheetError(lines.line(), "a BORDO needs a code" + rec);
    b.code = std::string(code);
    const std::string u = upper(code);
    // The order of the tests decides the kind. The sheet's own 11-character code comes first, then
    // the two reserved words in any letter case, then a final '+': "123+" is a building and "123"
    // a parcel. back() relies on the empty code having been refused above.
    b.what = u == upper(name.code)   ? Outline::Boundary
             : u == "STRADA"         ? Outline::Road
             : u == "ACQUA"          ? Outline::Water
             : code.back() == '+'    ? Outline::Building
                                     : Outline::Parcel;
    b.text_height = lines.number("the text height", rec);
    b.text_angle = lines.number("the text angle", rec);
    b.label = lines.vertex("the label position", rec);
    b.interior = lines.vertex("the interior point", rec);
    const long islands = lines.count("the number of islands", rec);
    // The line of each count is remembered here, because the count can be judged only after later
    // lines have been read.
    const long islands_line = lines.line();
    const long total = lines.count("the number of vertices", rec);
    const long total_line = lines.line();
    // Each island has one line for its vertex count, so more islands than lines left cannot be
    // right. The test stops an absurd number before the loop starts on it.
    if (islands > 0 && static_cast<std::size_t>(islands) > lines.left())
        throw SheetError(islands_line, std::to_string(islands) + " islands" + rec +
                                           " need as many lines, and the file has " +
                                           std::to_string(lines.left()) + " left");
    std::vector<long> sizes, size_lines;
    long in_islands = 0;
    for (long i = 0; i < islands; ++i) {
        sizes.push_back(lines.count("the vertex count of island " + std::to_string(i + 1), rec));
        size_lines.push_back(lines.line());
        // The BORDO's total includes the islands' vertices. The running sum is checked after each
        // island, so the outer ring's share, total minus in_islands, cannot become negative.
        in_islands += sizes.back();
        if (in_islands > total)
            throw SheetError(lines.line(), "the islands' " + std::to_string(in_islands) +
                                                 " vertices exceed the BORDO's " +
                                                 std::to_string(total) + rec);
    }
    // With a total of 12 and islands of 4 and 3, the outer ring has the first 5 vertices. It must
    // be pushed first, as drawn_area takes ring 0 for the outline and the rest for holes.
    b.rings.push_back(
        read_vertices(lines, total - in_islands, total_line, 3, "the outer ring", rec));
    for (long i = 0; i < islands; ++i)
        b.rings.push_back(read_vertices(lines, sizes[static_cast<std::size_t>(i)],
                                        size_lines[static_cast<std::size_t>(i)], 3,
                                        "island " + std::to_string(i + 1), rec));
    return b;
}

Text read_text(Lines& lines) {
    Text t;
    t.line = lines.line();
    const std::string rec = of_line("TESTO", t.line);
    // An empty text is accepted here, unlike the codes of the other records, which must not be
    // blank.
    t.text = std::string(lines.take("the text", rec));
    t.height = lines.number("the text height", rec);
    t.angle = lines.number("the text angle", rec);
    t.at = lines.vertex("the position", rec);
    return t;
}

Symbol read_symbol(Lines& lines) {
    Symbol s;
    s.line = lines.line();
    const std::string rec = of_line("SIMBOLO", s.line);
    s.code = std::string(lines.take("the symbol code", rec));
    if (s.code.empty()) throw SheetError(lines.line(), "a SIMBOLO needs a code" + rec);
    s.angle = lines.number("the angle", rec);
    s.at = lines.vertex("the position", rec);
    return s;
}

Fiducial read_fiducial(Lines& lines) {
    Fiducial f;
    f.line = lines.line();
    const std::string rec = of_line("FIDUCIALE", f.line);
    f.number = std::string(lines.take("the number", rec));
    if (f.number.empty()) throw SheetError(lines.line(), "a FIDUCIALE needs a number" + rec);
    f.symbol = std::string(lines.take("the symbol code", rec));
    f.at.x = lines.number("the position x", rec);
    // Taken at once after its number, before reading y replaces it. The position is kept both as
    // doubles and as written; fiducial_records hands on the written form.
    f.at_text[0] = lines.last_text();
    f.at.y = lines.number("the position y", rec);
    f.at_text[1] = lines.last_text();
    f.drawn = lines.vertex("the drawing position", rec);
    return f;
}

Polyline read_line(Lines& lines) {
    Polyline p;
    p.line = lines.line();
    const std::string rec = of_line("LINEA", p.line);
    p.type = std::string(lines.take("the line type code", rec));
    if (p.type.empty()) throw SheetError(lines.line(), "a LINEA needs a type code" + rec);
    const long n = lines.count("the number of vertices", rec);
    // lines.line() is evaluated before read_vertices takes anything, so it is still the line of
    // the count.
    p.vertices = read_vertices(lines, n, lines.line(), 2, "the line", rec);
    return p;
}

}  // namespace

// The name is cut by position into 4, 1, 4, 1 and 1 characters: "A123B045600" gives A123, B, 0456,
// 0 and 0. Only the length is checked, and `out` is untouched when it is wrong.
bool split_name(std::string_view name, SheetName& out) {
    if (name.size() != 11) return false;
    out.code = std::string(name);
    out.comune = std::string(name.substr(0, 4));
    out.sezione = std::string(name.substr(4, 1));
    out.foglio = std::string(name.substr(5, 4));
    out.allegato = std::string(name.substr(9, 1));
    out.sviluppo = std::string(name.substr(10, 1));
    return true;
}

// The outer ring less its islands: 100 with holes of 10 and 5 gives 85. A border without rings
// gives 0.
double Border::drawn_area() const {
    double a = 0;
    for (std::size_t i = 0; i < rings.size(); ++i) a += (i == 0 ? 1 : -1) * ring_area(rings[i]);
    return a;
}

// Three header lines, then records up to EOF. Each record reader consumes exactly its own lines,
// so the next line taken here must again be a key. The first thing that does not read throws
// SheetError, and no partial sheet is returned.
Sheet read_sheet(std::istream& in, std::string_view file_name, std::vector<std::string>* warnings) {
    Lines lines(in);
    Sheet s;
    const std::string head = " (the sheet's header)";
    s.kind = upper(lines.take("MAPPA, MAPPA FONDIARIO or QUADRO D'UNIONE", head));
    if (s.kind != "MAPPA" && s.kind != "MAPPA FONDIARIO" && s.kind != "QUADRO D'UNIONE")
        throw SheetError(lines.line(), "expected MAPPA, MAPPA FONDIARIO or QUADRO D'UNIONE, found " +
                                             shown(s.kind));
    const std::string_view name = lines.take("the sheet's name", head);
    if (!split_name(name, s.name))
        throw SheetError(lines.line(), "the sheet's name " + shown(name) +
                                             " is not of 11 characters (CCCC S FFFF A V)");
    // A file name that disagrees is not an error: the name inside the sheet wins and the caller is
    // told. A null `warnings` or an empty file name skips the comparison.
    if (warnings && !file_name.empty() && upper(file_name) != upper(name))
        warnings->push_back("the sheet's name is " + std::string(name) + ", its file's " +
                            std::string(file_name) + ": the attributes follow the sheet");
    // The scale is kept as its text; the number is read only to check that it is one and above
    // zero.
    s.scale = std::string(lines.take("the original scale", head));
    double scale = 0;
    if (!number_of(s.scale, scale) || !(scale > 0))
        throw SheetError(lines.line(), "expected the original scale, found " + shown(s.scale));
    bool ended = false;
    while (!lines.done()) {
        const std::string_view key = lines.take("a record", "");
        if (ended) {
            // Blank lines are tolerated only after EOF. Before it, one means that a record was
            // shorter or longer than its counts said.
            if (key.empty()) continue;
            throw SheetError(lines.line(), "text after EOF: " + shown(key));
        }
        // Keys are compared exactly, in capitals, unlike the sheet's kind, which is put in upper
        // case first.
        if (key == "BORDO")
            s.borders.push_back(read_border(lines, s.name));
        else if (key == "TESTO")
            s.texts.push_back(read_text(lines));
        else if (key == "SIMBOLO")
            s.symbols.push_back(read_symbol(lines));
        else if (key == "FIDUCIALE")
            s.fiducials.push_back(read_fiducial(lines));
        else if (key == "LINEA")
            s.lines.push_back(read_line(lines));
        else if (key == "EOF")
            ended = true;
        else if (key.empty())
            throw SheetError(lines.line(), "a blank line where a record was expected");
        else
            throw SheetError(lines.line(), "unknown record " + shown(key) +
                                                 " (BORDO, TESTO, SIMBOLO, FIDUCIALE, LINEA, EOF)");
    }
    // Without this, a file cut off exactly between two records would pass for a complete sheet.
    if (!ended) throw SheetError(lines.last(), "the sheet does not end with EOF");
    return s;
}

Areas read_areas(std::istream& in) {
    Lines lines(in);
    Areas a;
    a.header = std::string(lines.take("the sheet's name and date", ""));
    if (a.header.empty()) throw SheetError(lines.line(), "expected the sheet's name and date");
    // Whitespace-separated words of a line.
    const auto words = [](std::string_view s) {
        std::vector<std::string_view> w;
        std::size_t i = 0;
        while (i < s.size()) {
            while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
            const std::size_t b = i;
            while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
            if (i > b) w.push_back(s.substr(b, i - b));
        }
        return w;
    };
    // The order of the table is the order in which the lines must come. The pointers let the loop
    // below store each count straight into `a`.
    const std::pair<const char*, long*> counts[] = {{"N.FABBRIC", &a.buildings},
                                                    {"N.PARTIC", &a.parcels},
                                                    {"N.STRADE", &a.roads},
                                                    {"N.ACQUE", &a.waters}};
    for (const auto& [key, value] : counts) {
        const std::string_view line = lines.take(key, "");
        const std::vector<std::string_view> w = words(line);
        // The word count is tested first, since w[0] and w[1] exist only when it is 2.
        if (w.size() != 2 || upper(w[0]) != key || !count_of(w[1], *value))
            throw SheetError(lines.line(), std::string("expected ") + key + " and a count, found " +
                                                 shown(line));
    }
    bool total = false;
    while (!lines.done()) {
        const std::string_view line = lines.take("a parcel", "");
        const std::vector<std::string_view> w = words(line);
        // Once the total is read only blank lines may follow. Before it, a blank line has no words
        // and is refused below like any other unreadable row.
        if (total) {
            if (w.empty()) continue;
            throw SheetError(lines.line(), "text after the PARTIC total: " + shown(line));
        }
        double v = 0;
        if (w.size() != 2 || !number_of(w[1], v) || v < 0)
            throw SheetError(lines.line(), "expected a parcel's code and area, or PARTIC and "
                                             "the total, found " + shown(line));
        // The word PARTIC, in any letter case, in the place of a parcel's code marks the closing
        // row, whose number is the sum and not an area.
        if (upper(w[0]) == "PARTIC") {
            a.total = v;
            total = true;
        } else {
            a.listed.push_back({lines.line(), std::string(w[0]), v});
        }
    }
    if (!total) throw SheetError(lines.last(), "the PARTIC total is missing");
    return a;
}

// Disagreements come back as messages and nothing is thrown or changed; an empty list means that
// the sheet and its areas agree on all the points checked.
std::vector<std::string> compare(const Sheet& sheet, const Areas& areas) {
    std::vector<std::string> out;
    long parcels = 0, buildings = 0, roads = 0, waters = 0;
    std::map<std::string, long> drawn;
    for (const Border& b : sheet.borders) {
        switch (b.what) {
        case Outline::Parcel:
            ++parcels;
            // emplace keeps the first of two borders with the same code, while `parcels` counts
            // both, so the map may hold fewer entries than the count.
            drawn.emplace(b.code, b.line);
            break;
        case Outline::Building: ++buildings; break;
        case Outline::Road: ++roads; break;
        case Outline::Water: ++waters; break;
        case Outline::Boundary: break;
        }
    }
    const auto differ = [&](const char* key, long stated, long found, const char* what) {
        if (stated != found)
            out.push_back(std::string(key) + " " + std::to_string(stated) + ", and the sheet has " +
                          std::to_string(found) + " " + what);
    };
    differ("N.PARTIC", areas.parcels, parcels, "parcels");
    differ("N.FABBRIC", areas.buildings, buildings, "buildings");
    differ("N.STRADE", areas.roads, roads, "roads");
    differ("N.ACQUE", areas.waters, waters, "waters");
    // The stated count is tested twice, above against the outlines drawn and here against the rows
    // listed, as either can differ alone.
    if (static_cast<long>(areas.listed.size()) != areas.parcels)
        out.push_back("N.PARTIC " + std::to_string(areas.parcels) + ", and " +
                      std::to_string(areas.listed.size()) + " parcels listed");
    double sum = 0;
    long unknown = 0;
    std::string first_unknown;
    std::map<std::string, bool> listed;
    for (const Areas::Parcel& p : areas.listed) {
        sum += p.area;
        listed[p.code] = true;
        // The increment runs only for a code that is not drawn, and its old value 0 marks the
        // first one, which is named in the message. A code listed twice is counted twice.
        if (!drawn.count(p.code) && unknown++ == 0) first_unknown = p.code;
    }
    // Half a square metre is allowed: a sum of 1200.4 against 1200 passes, while 1200.6 is
    // reported, as 1201.
    if (std::fabs(sum - areas.total) > 0.5)
        out.push_back("the parcels' areas add up to " + std::to_string(std::lround(sum)) +
                      " m2, and PARTIC is " + std::to_string(std::lround(areas.total)));
    if (unknown > 0)
        out.push_back(std::to_string(unknown) + " parcel(s) listed are not in the sheet (the first " +
                      first_unknown + ")");
    long missing = 0;
    std::string first_missing;
    // The map goes in text order, so the "first" missing parcel is the first by code and not by
    // place in the sheet: "10" comes before "9".
    for (const auto& [code, line] : drawn)
        if (!listed.count(code) && missing++ == 0) first_missing = code;
    if (missing > 0)
        out.push_back(std::to_string(missing) + " parcel(s) of the sheet are not listed (the first " +
                      first_missing + "): no official area");
    return out;
}

bool is_sheet_path(const std::string& path) {
    return upper(fs::path(path).extension().string()) == ".CXF";
}

std::string areas_path(const std::string& sheet_path) {
    fs::path p(sheet_path);
    // The spellings are tried in this order for file systems that tell letter case apart, and the
    // first regular file wins. The error_code form makes a path that cannot be examined count as
    // not found instead of throwing.
    for (const char* ext : {".SUP", ".sup", ".Sup"}) {
        p.replace_extension(ext);
        std::error_code ec;
        if (fs::is_regular_file(p, ec)) return p.string();
    }
    return {};
}

namespace {

// Presents the fiducials as a small table, a header and one row each, so that they can be read
// through the same interface as any other record source.
class FiducialRecords final : public RecordSource {
public:
    explicit FiducialRecords(const Sheet& sheet) {
        Record header;
        // These are among the names in column_names for a code, an east and a north. The fields
        // below must keep the same order: the number, then x as "est" and y as "nord".
        header.fields = {"code", "est", "nord"};
        header.line = 0;
        records_.push_back(header);
        for (const Fiducial& f : sheet.fiducials) {
            Record r;
            r.fields = {f.number, f.at_text[0], f.at_text[1]};
            r.line = f.line;
            records_.push_back(std::move(r));
        }
        // One flag per field, set once all rows exist, so that `quoted` matches `fields` in length
        // for the header too.
        for (Record& r : records_) r.quoted.assign(r.fields.size(), false);
    }
    bool next(Record& record, std::string& error) override {
        // The rows are already in memory, so `error` is left empty on every call and false only
        // means that the rows are finished.
        error.clear();
        if (at_ >= records_.size()) return false;
        record = records_[at_++];
        return true;
    }
    Delimiter delimiter() const override { return Delimiter::Comma; }

private:
    std::vector<Record> records_;
    std::size_t at_ = 0;
};

}  // namespace

// The source copies the strings it needs in its constructor, so the sheet may be destroyed while
// the records are still being read.
std::unique_ptr<RecordSource> fiducial_records(const Sheet& sheet) {
    return std::make_unique<FiducialRecords>(sheet);
}

}  // namespace griv::intake::cxf
