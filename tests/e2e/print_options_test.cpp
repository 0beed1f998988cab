// The print-options dialogue, one question at a time, through the program
// itself: answering N to exactly one of the 17 questions (and RETURN to the
// rest) takes exactly that system's line out of the report, console and
// GRIV.TXT alike, and changes nothing else, neither the other lines nor the
// CSV row nor the drawing. Questions and report labels as the dialogue and
// the results report print them.
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.hpp"

namespace griv_e2e {
namespace {

struct Option {
    const char* question;
    const char* report_label;  // start of the line it governs
};

// In the order they are asked.
const Option OPTIONS[] = {
    {" Vuoi le coordinate geografiche Roma 1940 ? <S>/<N> ", " Geog.ROMA40-ROMA M.MARIO    Long."},
    {" Vuoi le coordinate Gauss-Boaga fuso Ovest? <S>/<N> ", " GAUSS-BOAGA f.O E="},
    {" Vuoi le coordinate Gauss-Boaga fuso   Est? <S>/<N> ", " GAUSS-BOAGA f.E E="},
    {" Vuoi le coordinate geografiche ED50 ?      <S>/<N> ", " Geog.ED50  -GREENWICH       Long."},
    {" Vuoi le coordinate UTM-ED50 fuso 32 ?      <S>/<N> ", " UTM-ED50  f.32  E="},
    {" Vuoi le coordinate UTM-ED50 fuso 33 ?      <S>/<N> ", " UTM-ED50  f.33  E="},
    {" Vuoi la coord.UTM-ED50 Mil.Grid Ref.System <S>/<N> ",
     " Coord.univoca UTM-ED50 M.G.R.S.    "},
    {" Vuoi le coordinate geografiche WGS84 ?     <S>/<N> ", " Geog.WGS84 -GREENWICH       Long."},
    {" Vuoi le coordinate UTM-WGS84 fuso 32 ?     <S>/<N> ", " UTM-WGS84 f.32  E="},
    {" Vuoi le coordinate UTM-WGS84 fuso 33 ?     <S>/<N> ", " UTM-WGS84 f.33  E="},
    {" Vuoi le geografiche BESSEL or.GENOVA ?     <S>/<N> ", " Geog.BESSEL-GENOVA OSSERV.  Long."},
    {" Vuoi le catastali SIENA TORRE DEL MANGIA ? <S>/<N> ",
     " Catastali SIENA TORRE DEL MANGIA X="},
    {" Vuoi le catastali ELBA M.ORELLO ?          <S>/<N> ",
     " Catastali ELBA MONTE ORELLO      X="},
    {" Vuoi le catastali MONTECRISTO ?            <S>/<N> ",
     " Catastali M.FORTEZZA-MONTECRISTO X="},
    {" Vuoi le catastali GORGONA SEMAFORO ?       <S>/<N> ",
     " Catastali SEMAFORO-ISOLA GORGONA X="},
    {" Vuoi le catastali FORTE DIAMANTE ?         <S>/<N> ",
     " Catastali GENOVA FORTE DIAMANTE  X="},
    {" Vuoi le catastali CAPRAIA ?                <S>/<N> ",
     " Catastali TORRE FORTEZZA-CAPRAIA X="},
};
constexpr int QUESTIONS = sizeof OPTIONS / sizeof OPTIONS[0];

// The never-asked systems, on whatever the answers.
const char* const ALWAYS[] = {
    " Geog.BESSEL-ROMA (RESPIGHI) Long.",   " Geog.BESSEL-CASTANEA D.F.   Long.",
    " Catastali M.OCRE-L'AQUILA        X=", " Catastali MONTE MARIO-ROMA       X=",
    " Catastali VALLE PALOMBO-ISERNIA  X=",
};

// Options with `no` answered N (-1: none), then one point typed on Roma 1940.
std::string answers(int no) {
    std::string a = "Z\nS\n";
    for (int i = 0; i < QUESTIONS; ++i) a += i == no ? "N\n" : "\n";
    return a + "A\nP1\n423015.5\n123045.25\n250.\nEXIT\n\n";
}

std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> lines;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool starts_with(const std::string& s, const char* head) { return s.rfind(head, 0) == 0; }

struct OptionsRun {
    Outcome outcome;
    std::string txt, csv, dxf;
};

OptionsRun run_with_no(int no) {
    TempDir dir;
    OptionsRun r{run_keyboard(dir, answers(no)), dir.file("GRIV.TXT"), dir.file("GRIV.CSV"),
                 dir.file("GRIV.DXF")};
    EXPECT_EQ(r.outcome.status, 0) << no;
    return r;
}

TEST(PrintOptions, EachQuestionRemovesExactlyItsOwnLine) {
    const OptionsRun all = run_with_no(-1);
    const std::vector<std::string> full = lines_of(all.txt);
    // Every line the options govern is there when all are answered RETURN, once.
    for (const Option& o : OPTIONS) {
        int n = 0;
        for (const std::string& line : full) n += starts_with(line, o.report_label);
        ASSERT_EQ(n, 1) << o.report_label;
    }
    for (int i = 0; i < QUESTIONS; ++i) {
        const Option& o = OPTIONS[i];
        const OptionsRun r = run_with_no(i);
        // The questions come in the table's order, this one in its place.
        std::size_t at = 0;
        for (int q = 0; q < QUESTIONS; ++q) {
            at = r.outcome.out.find(OPTIONS[q].question, at);
            ASSERT_NE(at, std::string::npos) << "question " << q + 1 << " in run " << i + 1;
        }
        std::vector<std::string> expected;
        for (const std::string& line : full)
            if (!starts_with(line, o.report_label)) expected.push_back(line);
        EXPECT_EQ(lines_of(r.txt), expected) << "N to: " << o.question;
        for (const char* always : ALWAYS)
            EXPECT_NE(r.txt.find(always), std::string::npos)
                << always << " after N to: " << o.question;
        // The console shows the same report as GRIV.TXT.
        EXPECT_NE(r.outcome.out.find(r.txt), std::string::npos) << "N to: " << o.question;
        EXPECT_EQ(r.outcome.out.find(o.report_label), std::string::npos) << "N to: " << o.question;
        EXPECT_EQ(r.csv, all.csv) << "the CSV row keeps every system; N to: " << o.question;
        EXPECT_EQ(r.dxf, all.dxf) << "N to: " << o.question;
    }
}

}  // namespace
}  // namespace griv_e2e
