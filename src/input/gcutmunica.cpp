#include "input/gcutmunica.hpp"

#include "grid/mgrs_decoder.hpp"
#include "grid/mgrs_tables.hpp"

namespace griv {

RefRead GCUTMUNICA(Console& con, double& lon, double& lat, double& h, std::string& ref) {
    con.say(" Coordinata univoca MGRS (es.33TUJ41723606) -> ");
    std::string typed;
    if (!con.read_raw(MGRS_REF_WIDTH, typed)) return RefRead::End;
    const std::string answer = MGRS_ANSWER(typed);
    // Echoed before decoding, so a replayed log meets the same unusable reference.
    con.echo(answer);

    double lam = 0, phi = 0;
    if (!DECODE_MGRS(answer, lam, phi)) {
        con.error_line("Errore ricerca CFR");
        return RefRead::Unusable;
    }
    lon = lam;
    lat = phi;
    h = 0.0;
    ref = answer;
    return RefRead::Ok;
}

}  // namespace griv
