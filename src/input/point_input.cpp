// Point code and coordinates of one point, with their headings and prompts.
#include "input/point_input.hpp"

#include <cctype>

#include "app/run_state.hpp"

namespace griv {
namespace {

enum class Kind { Geographic, Plane, Cadastral };

struct CoordCase {
    char letter;
    const char* datum;
    const char* system;
    Kind kind;
};

constexpr const char* ROMA40 = " Datum ROMA 1940 - ell.Hayford / Roma M.Mario";
constexpr const char* ED50 = " Datum ED50 - ell.Hayford / Potsdam";
constexpr const char* WGS84 = " Datum WGS84 - ell.WGS84";
constexpr const char* BESSEL = " Sistemi catastali sull'ellissoide di Bessel";
constexpr const char* GEOGRAPHIC = " Coordinate geografiche";

constexpr CoordCase CASES[] = {
    {'A', ROMA40, GEOGRAPHIC, Kind::Geographic},
    {'B', ROMA40, " Coordinate piane Gauss-Boaga fuso OVEST", Kind::Plane},
    {'C', ROMA40, " Coordinate piane Gauss-Boaga fuso EST", Kind::Plane},
    {'D', ED50, GEOGRAPHIC, Kind::Geographic},
    {'E', ED50, " Coordinate piane UTM fuso 32", Kind::Plane},
    {'F', ED50, " Coordinate piane UTM fuso 33", Kind::Plane},
    {'G', WGS84, GEOGRAPHIC, Kind::Geographic},
    {'H', WGS84, " Coordinate piane UTM fuso 32", Kind::Plane},
    {'I', WGS84, " Coordinate piane UTM fuso 33", Kind::Plane},
    {'L', BESSEL, GEOGRAPHIC, Kind::Geographic},
    {'S', BESSEL, GEOGRAPHIC, Kind::Geographic},
    {'V', BESSEL, GEOGRAPHIC, Kind::Geographic},
    {'M', BESSEL, " Coordinate catastali Siena - Torre del Mangia", Kind::Cadastral},
    {'N', BESSEL, " Coordinate catastali Elba - Monte Orello", Kind::Cadastral},
    {'O', BESSEL, " Coordinate catastali Montecristo - Monte Fortezza", Kind::Cadastral},
    {'P', BESSEL, " Coordinate catastali Gorgona - Semaforo", Kind::Cadastral},
    {'Q', BESSEL, " Coordinate catastali Genova - Forte Diamante", Kind::Cadastral},
    {'R', BESSEL, " Coordinate catastali Capraia - Torre della Fortezza", Kind::Cadastral},
    {'T', BESSEL, " Coordinate catastali L'Aquila - Monte Ocre", Kind::Cadastral},
    {'U', BESSEL, " Coordinate catastali Roma - Monte Mario", Kind::Cadastral},
    {'W', BESSEL, " Coordinate catastali Isernia - Valle Palombo", Kind::Cadastral},
};

constexpr const char* HEIGHT_PROMPT = " Quota s.l.m. (ellissoidica se WGS84) o <RET> ---> ";

// Prompts in the order of asking; `first_is_coord1` says where the first
// answer lands (latitude is asked first, East and cadastral Y come first).
struct KindPrompts {
    const char* first;
    const char* second;
    bool first_is_coord1;
};

KindPrompts prompts_of(Kind kind) {
    switch (kind) {
    case Kind::Geographic:
        return {" Latitudine GGPPSS.SSS --------------------------> ",
                " Longitudine +/-GGPPSS.SSS ----------------------> ", true};
    case Kind::Plane:
        return {" Coord.EST  EEEEEEE.EEE -------------------------> ",
                " Coord.NORD NNNNNNN.NNN -------------------------> ", false};
    case Kind::Cadastral:
        break;
    }
    return {" Catastale Y (Ovest-Est) +/-YYYYYY.YYY ----------> ",
            " Catastale X (Sud-Nord)  +/-XXXXXX.XXX ----------> ", false};
}

const CoordCase* coord_case(char selector) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(selector)));
    for (const CoordCase& c : CASES)
        if (c.letter == upper) return &c;
    return nullptr;
}

}  // namespace

bool GCODE(RunState& rs, std::string& CODICE) {
    SAY(rs, "\n\n Inserire codice identificativo punto (max 64 car o <RET>  per nessun codice)\n"
            " o digitare EXIT per tornare al menu' -------> ");
    if (READ_TEXT(rs, CODE_FIELD, CODICE)) return true;
    CODICE = "EXIT" + std::string(CODE_FIELD - 4, ' ');
    return false;
}

bool IS_EXIT(const std::string& CODICE) {
    const std::size_t last = CODICE.find_last_not_of(' ');
    if (last == std::string::npos) return false;
    const std::string_view word(CODICE.data(), last + 1);
    return word == "EXIT" || word == "exit";
}

CoordRead GCOOR(RunState& rs, char selector, double& COORD1, double& COORD2, double& QUOTA) {
    COORD1 = COORD2 = QUOTA = 0;
    const CoordCase* c = coord_case(selector);
    if (c == nullptr) throw RunAbort("Errore nella individuazione delle coordinate selezionate");

    SAY(rs, "\n");
    SAY(rs, c->datum);
    SAY(rs, "\n");
    SAY(rs, c->system);
    SAY(rs, "\n");

    const KindPrompts p = prompts_of(c->kind);
    double first = 0, second = 0, height = 0;
    const struct {
        const char* prompt;
        double* value;
    } asks[] = {{p.first, &first}, {p.second, &second}, {HEIGHT_PROMPT, &height}};
    for (const auto& ask : asks) {
        SAY(rs, ask.prompt);
        const Answer a = READ_NUMBER(rs, *ask.value);
        if (a != Answer::Ok) return a == Answer::End ? CoordRead::End : CoordRead::Unreadable;
    }
    COORD1 = p.first_is_coord1 ? first : second;
    COORD2 = p.first_is_coord1 ? second : first;
    QUOTA = height;
    return CoordRead::Ok;
}

}  // namespace griv
