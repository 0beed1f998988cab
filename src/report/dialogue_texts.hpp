// The dialogue's Italian texts that belong to a reference system or a datum:
// the label of its report line, the print-option question and the heading of
// the coordinate prompts. They stay with the dialogue, out of the catalogue
// the installed library carries; each row names its system or datum by the
// catalogue's key, and every system the dialogue asks about or reads has its
// text (checked when compiling).
#pragma once

#include <array>
#include <string_view>

#include "chains/catalogue.hpp"

namespace griv {

struct SystemTexts {
    std::string_view key;      // SystemRow::key
    const char* reportLabel;   // label of its report line; nullptr: no line
    const char* question;      // print-option question; nullptr: not asked
    const char* inputHeading;  // grid and cadastral: heading of its coordinate prompts
};

inline constexpr SystemTexts SYSTEM_TEXTS[] = {
    {"roma40-mm", " Geog.ROMA40-ROMA M.MARIO    Long.",
     " Vuoi le coordinate geografiche Roma 1940 ? <S>/<N> ", nullptr},
    {"ed50", " Geog.ED50  -GREENWICH       Long.",
     " Vuoi le coordinate geografiche ED50 ?      <S>/<N> ", nullptr},
    {"wgs84", " Geog.WGS84 -GREENWICH       Long.",
     " Vuoi le coordinate geografiche WGS84 ?     <S>/<N> ", nullptr},
    {"bessel-genova", " Geog.BESSEL-GENOVA OSSERV.  Long.",
     " Vuoi le geografiche BESSEL or.GENOVA ?     <S>/<N> ", nullptr},
    {"bessel-roma", " Geog.BESSEL-ROMA (RESPIGHI) Long.", nullptr, nullptr},
    {"bessel-castanea", " Geog.BESSEL-CASTANEA D.F.   Long.", nullptr, nullptr},
    {"gb-west", " GAUSS-BOAGA f.O E=", " Vuoi le coordinate Gauss-Boaga fuso Ovest? <S>/<N> ",
     " Coordinate piane Gauss-Boaga fuso OVEST"},
    {"gb-east", " GAUSS-BOAGA f.E E=", " Vuoi le coordinate Gauss-Boaga fuso   Est? <S>/<N> ",
     " Coordinate piane Gauss-Boaga fuso EST"},
    {"utm32-ed50", " UTM-ED50  f.32  E=", " Vuoi le coordinate UTM-ED50 fuso 32 ?      <S>/<N> ",
     " Coordinate piane UTM fuso 32"},
    {"utm33-ed50", " UTM-ED50  f.33  E=", " Vuoi le coordinate UTM-ED50 fuso 33 ?      <S>/<N> ",
     " Coordinate piane UTM fuso 33"},
    {"utm32-wgs84", " UTM-WGS84 f.32  E=", " Vuoi le coordinate UTM-WGS84 fuso 32 ?     <S>/<N> ",
     " Coordinate piane UTM fuso 32"},
    {"utm33-wgs84", " UTM-WGS84 f.33  E=", " Vuoi le coordinate UTM-WGS84 fuso 33 ?     <S>/<N> ",
     " Coordinate piane UTM fuso 33"},
    {"mgrs-ed50", " Coord.univoca UTM-ED50 M.G.R.S.    ",
     " Vuoi la coord.UTM-ED50 Mil.Grid Ref.System <S>/<N> ", nullptr},
    {"cat-siena",
     " Catastali SIENA TORRE DEL MANGIA X=", " Vuoi le catastali SIENA TORRE DEL MANGIA ? <S>/<N> ",
     " Coordinate catastali Siena - Torre del Mangia"},
    {"cat-elba",
     " Catastali ELBA MONTE ORELLO      X=", " Vuoi le catastali ELBA M.ORELLO ?          <S>/<N> ",
     " Coordinate catastali Elba - Monte Orello"},
    {"cat-genova",
     " Catastali GENOVA FORTE DIAMANTE  X=", " Vuoi le catastali FORTE DIAMANTE ?         <S>/<N> ",
     " Coordinate catastali Genova - Forte Diamante"},
    {"cat-gorgona",
     " Catastali SEMAFORO-ISOLA GORGONA X=", " Vuoi le catastali GORGONA SEMAFORO ?       <S>/<N> ",
     " Coordinate catastali Gorgona - Semaforo"},
    {"cat-montecristo",
     " Catastali M.FORTEZZA-MONTECRISTO X=", " Vuoi le catastali MONTECRISTO ?            <S>/<N> ",
     " Coordinate catastali Montecristo - Monte Fortezza"},
    {"cat-capraia",
     " Catastali TORRE FORTEZZA-CAPRAIA X=", " Vuoi le catastali CAPRAIA ?                <S>/<N> ",
     " Coordinate catastali Capraia - Torre della Fortezza"},
    {"cat-ocre", " Catastali M.OCRE-L'AQUILA        X=", nullptr,
     " Coordinate catastali L'Aquila - Monte Ocre"},
    {"cat-roma", " Catastali MONTE MARIO-ROMA       X=", nullptr,
     " Coordinate catastali Roma - Monte Mario"},
    {"cat-v-palombo", " Catastali VALLE PALOMBO-ISERNIA  X=", nullptr,
     " Coordinate catastali Isernia - Valle Palombo"},
};

struct DatumTexts {
    std::string_view key;      // DatumRow::key
    const char* inputHeading;  // heading of the coordinate prompts on the datum
};

inline constexpr const char* BESSEL_HEADING = " Sistemi catastali sull'ellissoide di Bessel";
inline constexpr DatumTexts DATUM_TEXTS[] = {
    {"roma40", " Datum ROMA 1940 - ell.Hayford / Roma M.Mario"},
    {"ed50", " Datum ED50 - ell.Hayford / Potsdam"},
    {"wgs84", " Datum WGS84 - ell.WGS84"},
    {"bessel-genova", BESSEL_HEADING},
    {"bessel-roma", BESSEL_HEADING},
    {"bessel-castanea", BESSEL_HEADING},
};

// The texts of SYSTEMS[system] (all null when it has none).
constexpr SystemTexts system_texts(int system) {
    for (const SystemTexts& t : SYSTEM_TEXTS)
        if (t.key == SYSTEMS[system].key) return t;
    return {SYSTEMS[system].key, nullptr, nullptr, nullptr};
}

// The report label of each system, by position in SYSTEMS, looked up once
// when compiling; nullptr: no report line.
inline constexpr std::array<const char*, SYSTEM_COUNT> REPORT_LABELS = [] {
    std::array<const char*, SYSTEM_COUNT> labels{};
    for (int i = 0; i < SYSTEM_COUNT; ++i) labels[i] = system_texts(i).reportLabel;
    return labels;
}();

// The heading of the coordinate prompts on DATUMS[datum]; nullptr: none.
constexpr const char* datum_heading(int datum) {
    for (const DatumTexts& t : DATUM_TEXTS)
        if (t.key == DATUMS[datum].key) return t.inputHeading;
    return nullptr;
}

// Every row names a system or a datum of the catalogue; every question asked
// has its text and a report line to switch; every system and datum the menu
// reads has its headings.
static_assert([] {
    for (const SystemTexts& t : SYSTEM_TEXTS)
        if (SYSTEM_INDEX(t.key) < 0) return false;
    for (const DatumTexts& t : DATUM_TEXTS) {
        bool found = false;
        for (const DatumRow& d : DATUMS) found = found || d.key == t.key;
        if (!found) return false;
    }
    for (int i = 0; i < SYSTEM_COUNT; ++i) {
        const SystemRow& r = SYSTEMS[i];
        if ((r.question > 0) != (system_texts(i).question != nullptr)) return false;
        if (r.question > 0 && system_texts(i).reportLabel == nullptr) return false;
        if (r.letter == '\0') continue;
        if ((r.kind == Kind::Grid || r.kind == Kind::Cadastral) &&
            system_texts(i).inputHeading == nullptr)
            return false;
        if (datum_heading(r.datum) == nullptr) return false;
    }
    return true;
}());

}  // namespace griv
