// Point code and coordinates of one point, with their headings and prompts.
#include "input/point_input.hpp"

#include "chains/catalogue.hpp"
#include "chains/point_result.hpp"
#include "report/dialogue_texts.hpp"

namespace griv {
namespace {

constexpr const char* GEOGRAPHIC = " Coordinate geografiche";

constexpr const char* HEIGHT_PROMPT = " Quota s.l.m. (ellissoidica se WGS84) o <RET> ---> ";

// Prompts in the order of asking; `first_is_coord1` says where the first
// answer lands (latitude is asked first, East and cadastral Y come first).
struct KindPrompts {
    const char* system;
    const char* first;
    const char* second;
    bool first_is_coord1;
};

// Geographic rows have a null inputHeading in SYSTEM_TEXTS, so that kind takes its heading from
// GEOGRAPHIC; grid and cadastral kinds look theirs up by system.
KindPrompts prompts_of(const InputCase& ic) {
    switch (ic.kind) {
    case Kind::Geographic:
        return {GEOGRAPHIC, " Latitudine GGPPSS.SSS --------------------------> ",
                " Longitudine +/-GGPPSS.SSS ----------------------> ", true};
    case Kind::Grid:
        return {system_texts(ic.system).inputHeading,
                " Coord.EST  EEEEEEE.EEE -------------------------> ",
                " Coord.NORD NNNNNNN.NNN -------------------------> ", false};
    case Kind::Cadastral:
        return {system_texts(ic.system).inputHeading,
                " Catastale Y (Ovest-Est) +/-YYYYYY.YYY ----------> ",
                " Catastale X (Sud-Nord)  +/-XXXXXX.XXX ----------> ", false};
    // MGRS has no pair of coordinates to prompt for, so it leaves the switch and ends in the same
    // abort as an unknown selector.
    case Kind::Mgrs: break;
    }
    throw RunAbort("Errore nella individuazione delle coordinate selezionate");
}

}  // namespace

bool GCODE(Console& con, std::string& CODICE) {
    con.say(
        "\n\n Inserire codice identificativo punto (max 64 car o <RET>  per nessun codice)\n"
        " o digitare EXIT per tornare al menu' -------> ");
    if (con.read_text(CODE_WIDTH, CODICE)) return true;
    // Padded to the full 64 characters (4 + 60), so the code keeps its fixed width at end of input
    // too.
    CODICE = "EXIT" + std::string(CODE_WIDTH - 4, ' ');
    return false;
}

CoordRead GCOOR(Console& con, char selector, double& COORD1, double& COORD2, double& QUOTA) {
    // Cleared before anything can throw or return, so a failed read never leaves the previous
    // point's values behind.
    COORD1 = COORD2 = QUOTA = 0;
    const InputCase* ic = INPUT_CASE(selector);
    if (ic == nullptr) throw RunAbort("Errore nella individuazione delle coordinate selezionate");
    const KindPrompts p = prompts_of(*ic);

    con.say("\n");
    con.say(datum_heading(ic->datum));
    con.say("\n");
    con.say(p.system);
    con.say("\n");

    // Answers collect in locals: if the second is unreadable, the first has not yet reached the
    // outputs, which stay 0.
    double first = 0, second = 0, height = 0;
    const struct {
        const char* prompt;
        double* value;
    } asks[] = {{p.first, &first}, {p.second, &second}, {HEIGHT_PROMPT, &height}};
    // The first answer that is not Ok ends the dialogue; later prompts are not shown.
    for (const auto& ask : asks) {
        con.say(ask.prompt);
        const Answer a = con.read_number(*ask.value);
        if (a != Answer::Ok) return a == Answer::End ? CoordRead::End : CoordRead::Unreadable;
    }
    // For a grid, East 1500000 then North 4800000 gives first = 1500000, which goes to COORD2,
    // while COORD1 gets 4800000.
    COORD1 = p.first_is_coord1 ? first : second;
    COORD2 = p.first_is_coord1 ? second : first;
    QUOTA = height;
    return CoordRead::Ok;
}

}  // namespace griv
