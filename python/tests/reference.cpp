// The library's own answers for the Python tests, with no Python in between.
// Reads requests from stdin, one a line, and writes one answer line each;
// numbers in and out as C hexadecimal floats, so nothing is lost on the way.
//   one  <source> <target> <c1> <c2> <h>      -> c1 c2 h              (convert)
//   all  <source> <digits> <c1> <c2> <h>      -> per system: c1 c2 h conv k mgrs
//   ref  <mgrs-system> <digits> <reference>   -> per system, as all   (convert_all of a reference)
//   to   <source> <mgrs-system> <digits> <c1> <c2> <h> -> reference   (to_mgrs)
//   from <mgrs-system> <reference>            -> lat lon h            (from_mgrs)
//   cat  <system>                             -> key|epsg|letter|kind|datum|description|columns
// A request the library refuses answers "error".
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "griv/griv.hpp"

namespace {

griv::SystemId sys(const std::string& name) {
    const auto id = griv::find_system(name);
    if (!id) throw griv::Error("unknown system " + name);
    return *id;
}

double num(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

void put(double v) { std::printf(" %a", v); }

void put_all(const std::vector<griv::Result>& out) {
    for (const griv::Result& r : out) {
        put(r.coord.c1);
        put(r.coord.c2);
        put(r.coord.h);
        put(r.convergence);
        put(r.scale);
        std::printf(" %s", r.mgrs.empty() ? "-" : r.mgrs.c_str());
    }
}

void answer(const std::string& line) {
    std::istringstream in(line);
    std::string op, a, b, c, d, e, f;
    in >> op;
    if (op == "one") {
        in >> a >> b >> c >> d >> e;
        const griv::Coordinates r = griv::convert(sys(a), {num(c), num(d), num(e)}, sys(b));
        std::printf("ok");
        put(r.c1);
        put(r.c2);
        put(r.h);
    } else if (op == "all") {
        in >> a >> b >> c >> d >> e;
        std::printf("ok");
        put_all(griv::convert_all(sys(a), {num(c), num(d), num(e)}, std::atoi(b.c_str())));
    } else if (op == "ref") {
        in >> a >> b >> c;
        std::vector<griv::Result> out(griv::systems().size());
        griv::convert_all(c, sys(a), out, std::atoi(b.c_str()));
        std::printf("ok");
        put_all(out);
    } else if (op == "to") {
        in >> a >> b >> c >> d >> e >> f;
        std::printf(
            "ok %s",
            griv::to_mgrs(sys(a), {num(d), num(e), num(f)}, sys(b), std::atoi(c.c_str())).c_str());
    } else if (op == "from") {
        in >> a >> b;
        const griv::Coordinates r = griv::from_mgrs(b, sys(a));
        std::printf("ok");
        put(r.c1);
        put(r.c2);
        put(r.h);
    } else if (op == "cat") {
        in >> a;
        const griv::SystemInfo& i = griv::info(sys(a));
        std::printf("ok %.*s|%d|%c|%d|%.*s|%.*s|", static_cast<int>(i.key.size()), i.key.data(),
                    i.epsg, i.letter ? i.letter : '-', static_cast<int>(i.kind),
                    static_cast<int>(i.datum.size()), i.datum.data(),
                    static_cast<int>(i.description.size()), i.description.data());
        for (std::string_view s : griv::column_suffixes(i.kind))
            std::printf("%.*s_%.*s,", static_cast<int>(i.key.size()), i.key.data(),
                        static_cast<int>(s.size()), s.data());
    } else {
        throw griv::Error("unknown request " + op);
    }
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        try {
            answer(line);
        } catch (const griv::Error&) {
            std::printf("error");
        }
        std::printf("\n");
    }
    return 0;
}
