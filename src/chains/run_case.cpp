// The point loop of one menu letter: code, coordinates, conversion, report.
#include "chains/run_case.hpp"

#include <string>

#include "app/run_state.hpp"
#include "chains/catalogue.hpp"
#include "chains/convert.hpp"
#include "grid/gcutmunica.hpp"
#include "input/point_input.hpp"
#include "report/stampa.hpp"

namespace griv {

void RUN_CASE(RunState& rs, char letter) {
    const InputCase* ic = INPUT_CASE(letter);
    const bool reference = ic != nullptr && ic->kind == Kind::Mgrs;
    std::string CODICE;
    for (;;) {
        if (!GCODE(rs, CODICE) || IS_EXIT(CODICE)) return;
        double COORD1 = 0.0, COORD2 = 0.0, QUOTA = 0.0;
        std::string ref;
        if (reference) {
            double lon = 0.0, lat = 0.0, h = 0.0;
            const RefRead got = GCUTMUNICA(rs, lon, lat, h, ref);
            // The input ended between code and reference: the point is dropped.
            if (got == RefRead::End) return;
            if (got == RefRead::Unusable) continue;
            COORD1 = lat;
            COORD2 = lon;
            QUOTA = h;
        } else {
            // The input ended between code and coordinates: the point is dropped
            // rather than reported at zero. A read error still counts as zeros.
            if (GCOOR(rs, letter, COORD1, COORD2, QUOTA) == CoordRead::End) return;
        }
        const PointResult p = CONVERT_POINT(letter, CODICE, COORD1, COORD2, QUOTA, ref);
        STAMPA(rs, p, rs.PRINT);
    }
}

}  // namespace griv
