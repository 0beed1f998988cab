#include "chains/catalogue.hpp"

#include "geodesy/angles.hpp"

namespace griv {
namespace {

Catalogue build() {
    Catalogue c{};
    for (int i = 0; i < DATUM_COUNT; ++i) {
        const DatumRow& r = DATUMS[i];
        c.datums[i] = {r.key, r.ell.a, r.ell.b, RADIAN(r.MM_OFFSET), r.toHub, r.fromHub};
    }
    int g = 0, k = 0;
    for (int i = 0; i < SYSTEM_COUNT; ++i) {
        const SystemRow& r = SYSTEMS[i];
        const Datum& d = c.datums[r.datum];
        switch (r.kind) {
        case Kind::Geographic: c.lonShift[i] = RADIAN(r.lon0); break;
        case Kind::Grid:
            c.grids[g++] = {r.key, i, r.datum, d.a, d.b, RADIAN(r.lon0), r.falseEasting};
            break;
        case Kind::Cadastral:
            c.cadastre[k++] = {r.key, i, r.datum, RADIAN(r.lon0), RADIAN(r.phi0)};
            break;
        case Kind::Mgrs: break;
        }
    }
    return c;
}

constexpr int LETTERS = [] {
    int n = 0;
    for (const SystemRow& r : SYSTEMS) n += r.letter != '\0' ? 1 : 0;
    return n;
}();

constexpr std::array<InputCase, LETTERS> CASES = [] {
    std::array<InputCase, LETTERS> cases{};
    int n = 0;
    for (int i = 0; i < SYSTEM_COUNT; ++i) {
        const SystemRow& r = SYSTEMS[i];
        if (r.letter == '\0') continue;
        const bool indexed = r.kind == Kind::Grid || r.kind == Kind::Cadastral;
        cases[n++] = {r.letter, r.kind, r.datum, i, indexed ? KIND_INDEX(i) : -1};
    }
    return cases;
}();

}  // namespace

const Catalogue& CATALOGUE() {
    static const Catalogue c = build();
    return c;
}

const InputCase* INPUT_CASE(char letter) {
    const char up =
        (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
    if (up == '\0') return nullptr;
    for (const InputCase& row : CASES) {
        if (row.letter == up) return &row;
    }
    return nullptr;
}

}  // namespace griv
