/*
 * Asks for an MGRS reference, normalises the typed text with MGRS_ANSWER, echoes it and hands it
 * to DECODE_MGRS. The outputs are written only after a successful decode, so on End or Unusable
 * the caller's lon, lat, h and ref keep their values.
 */
#include "grid/gcutmunica.hpp"

#include <cstdio>

#include "app/run_state.hpp"
#include "grid/mgrs_decoder.hpp"
#include "grid/mgrs_tables.hpp"

namespace griv {

RefRead GCUTMUNICA(RunState& rs, double& lon, double& lat, double& h, std::string& ref) {
    SAY(rs, " Coordinata univoca MGRS (es.33TUJ41723606) -> ");
    std::string typed;
    if (!READ_RAW(rs, MGRS_REF_WIDTH, typed)) return RefRead::End;
    const std::string answer = MGRS_ANSWER(typed);
    // Echoed before decoding, so a replayed log meets the same unusable reference.
    ECHO(rs, answer);

    double lam = 0, phi = 0;
    if (!DECODE_MGRS(answer, lam, phi)) {
        OUT_FLUSH(rs.CONSOLE);
        std::fputs("Errore ricerca CFR\n", stderr);
        std::fflush(stderr);
        return RefRead::Unusable;
    }
    lon = lam;
    lat = phi;
    h = 0.0;
    ref = answer;
    return RefRead::Ok;
}

}  // namespace griv
