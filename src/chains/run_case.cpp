// The point loop of one menu letter: code, coordinates, conversion, report.
#include "chains/run_case.hpp"

#include <string>
#include <string_view>

#include "chains/catalogue.hpp"
#include "chains/convert.hpp"

namespace griv {

bool IS_EXIT(std::string_view CODICE) {
    const std::size_t last = CODICE.find_last_not_of(' ');
    if (last == std::string_view::npos) return false;
    const std::string_view word = CODICE.substr(0, last + 1);
    return word == "EXIT" || word == "exit";
}

PointResult CONVERT_INPUT(const PointInput& in) {
    return CONVERT_POINT(in.letter, in.CODICE, in.COORD1, in.COORD2, in.QUOTA, in.ref);
}

void RUN_CASE(PointDialogue& dialogue, char letter) {
    const InputCase* ic = INPUT_CASE(letter);
    const bool reference = ic != nullptr && ic->kind == Kind::Mgrs;
    PointInput in;  // its strings' memory reused point after point
    in.letter = letter;
    std::string& CODICE = in.CODICE;
    for (;;) {
        if (!dialogue.code(CODICE) || IS_EXIT(CODICE)) return;
        double COORD1 = 0.0, COORD2 = 0.0, QUOTA = 0.0;
        std::string& ref = in.ref;
        ref.clear();
        if (reference) {
            double lon = 0.0, lat = 0.0, h = 0.0;
            const RefRead got = dialogue.reference(lon, lat, h, ref);
            // The input ended between code and reference: the point is dropped.
            if (got == RefRead::End) return;
            if (got == RefRead::Unusable) continue;
            COORD1 = lat;
            COORD2 = lon;
            QUOTA = h;
        } else {
            // The input ended between code and coordinates: the point is dropped
            // rather than reported at zero. A read error still counts as zeros.
            if (dialogue.coordinates(letter, COORD1, COORD2, QUOTA) == CoordRead::End) return;
        }
        in.COORD1 = COORD1;
        in.COORD2 = COORD2;
        in.QUOTA = QUOTA;
        dialogue.point(in);
    }
}

}  // namespace griv
