// Start-up, the main menu loop and the ends of a run (an answer that selects
// nothing, the end of GRIV.INP, the end of the keyboard input, SIGINT or
// SIGTERM).
#include "app/griv.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "app/options_help.hpp"
#include "app/pipeline.hpp"
#include "app/run_state.hpp"
#include "chains/catalogue.hpp"
#include "chains/run_case.hpp"
#include "input/gcutmunica.hpp"
#include "input/point_input.hpp"
#include "report/stampa.hpp"
#include "text/ascii.hpp"

namespace griv {
namespace {

constexpr const char* INPUT_FILE = "GRIV.INP";
constexpr int EXIT_FILE_ERROR = 2;
constexpr int EXIT_ABORT = 1;

constexpr const char* CREDITS =
    "\n\n\n\n"
    " Programma di conversione coordinate di GRIV - ver.19/03/2004: \n"
    " La conversione tra i diversi sistemi avviene in forma approssimata. Si prega\n"
    " di segnalare eventuali errori al seguente indirizzo: vedi README, sezione Segnalazioni\n";

constexpr const char* BATCH_NOTICE =
    "\n\n"
    " Ho trovato il file GRIV.INP, che utilizzero'\n"
    " in alternativa all'input da tastiera per leggere i punti da convertire\n";

constexpr const char* MENU =
    " Scegli il tipo di coordinate da inserire:\n"
    " GEOGRAFICHE ROMA1940  (Hayford - Roma M.Mario) -----> <A>\n"
    "             Piane GAUSS-BOAGA Fuso OVEST -----------> <B>\n"
    "             Piane GAUSS-BOAGA Fuso EST -------------> <C>\n"
    " GEOGRAFICHE ED50 (Hayford - Potsdam) ---------------> <D>\n"
    "             Piane UTM-ED50  Fuso 32 ----------------> <E>\n"
    "             Piane UTM-ED50  Fuso 33 ----------------> <F>\n"
    " GEOGRAFICHE WGS84 (World Geodetic System 1984) -----> <G>\n"
    "             Piane UTM-WGS84 Fuso 32 ----------------> <H>\n"
    "             Piane UTM-WGS84 Fuso 33 ----------------> <I>\n"
    " DESIGNAZIONE UNIVOCA UTM-ED50 DEL PUNTO -M.G.R.S.---> <J>\n"
    " GEOGRAFICHE BESSEL (Bessel-Genova Osservatorio) ----> <L>\n"
    "             Catastali (Siena - Torre del Mangia) ---> <M>\n"
    "             Catastali (Elba - M.Orello) ------------> <N>\n"
    "             Catastali (Montecristo - M.Fortezza) ---> <O>\n"
    "             Catastali (Gorgona - Semaforo) ---------> <P>\n"
    "             Catastali (Genova - Forte Diamante) ----> <Q>\n"
    "             Catastali (Capraia - Fortezza) ---------> <R>\n"
    " GEOGRAFICHE BESSEL (Bessel-Roma def.Respighi) ------> <S>\n"
    "             Catastali (L'Aquila - M.Ocre) ----------> <T>\n"
    "             Catastali (Roma - M.Mario) -------------> <U>\n"
    " GEOGRAFICHE BESSEL (Bessel-Castanea delle Furie) ---> <V>\n"
    "             Catastali (Isernia - Valle Palombo) ----> <W>\n"
    "   MODIFICA OPZIONI PER LA STAMPA / HELP  -----------> <Z>\n"
    " o batti <RETURN> per uscire dal programma----------->  ";

constexpr const char* FAREWELL = "OKAY - FINE ESECUZIONE\n";

// With a standard descriptor closed, the first output file would take its
// number and the keyboard or the console would silently become that file.
void keep_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
}

void start_up(RunState& rs) {
    CATALOGUE();
    rs.PRINT = PrintSelection{};
    PUBLISH_SELECTION(rs);
    SAY(rs, CREDITS);

    if (rs.TXT_ON) OUT_CREATE(rs.TXT_FILE);
    if (rs.DXF_ON) OUT_CREATE(rs.DXF_FILE);
    if (rs.CSV_ON) OUT_CREATE(rs.CSV_FILE);
    if (rs.LOG_ON) OUT_CREATE(rs.LOG_FILE);
    // The opening records (the CSV header, the drawing's opening section) are
    // only buffered yet: whatever ends the run from here on, the drawing has
    // its opening section.
    for (PointWriter* w : rs.WRITERS) w->begin();

    if (rs.INP_ALLOWED) {
        const int fd = ::open(INPUT_FILE, O_RDONLY | O_CLOEXEC);
        const int err = errno;
        // A GRIV.INP that is a pipe nobody writes holds the open.
        if (fd < 0 && err == EINTR && PENDING_SIGNAL() != 0) throw Interrupted{PENDING_SIGNAL()};
        if (fd >= 0 || err != ENOENT) {
            SAY(rs, BATCH_NOTICE);
            if (fd < 0) throw FileError(std::string(INPUT_FILE) + ": " + std::strerror(err));
            rs.ANSWERS.name = INPUT_FILE;
            rs.ANSWERS.fd = fd;
            rs.ANSWERS.keyboard = false;
            rs.BATCH_ACTIVE = true;
            rs.CONSOLE_ON = false;
        }
    }
}

// Steps shared by every end: the report and the table are closed, then the
// writers' closing records (the drawing's trailer) go out and the drawing is
// closed: a report or table that cannot be completed leaves the drawing
// without its trailer.
void finish(RunState& rs, bool farewell) {
    if (rs.TXT_ON) OUT_CLOSE(rs.TXT_FILE);
    if (rs.CSV_ON) OUT_CLOSE(rs.CSV_FILE);
    for (PointWriter* w : rs.WRITERS) w->end();
    if (rs.DXF_ON) OUT_CLOSE(rs.DXF_FILE);
    // The log before the farewell: a log that cannot be completed must not
    // be followed by a run reported as well ended.
    OUT_CLOSE(rs.LOG_FILE);
    if (farewell) OUT_PUT(rs.CONSOLE, FAREWELL);
    OUT_FLUSH(rs.CONSOLE);
}

// The points of one input case: asked through the prompts, handed to the
// writers.
class DialoguePoints final : public PointDialogue {
public:
    explicit DialoguePoints(RunState& rs) : rs_(rs) {}

    bool code(std::string& CODICE) override { return GCODE(rs_, CODICE); }
    CoordRead coordinates(char letter, double& COORD1, double& COORD2, double& QUOTA) override {
        return GCOOR(rs_, letter, COORD1, COORD2, QUOTA);
    }
    RefRead reference(double& lon, double& lat, double& h, std::string& ref) override {
        return GCUTMUNICA(rs_, lon, lat, h, ref);
    }
    void point(const PointInput& in) override { EMIT_POINT(rs_, in); }

private:
    RunState& rs_;
};

bool is_conversion(char choice) {
    // 'K' and the blank have no row; the table is the single list of letters.
    return INPUT_CASE(choice) != nullptr;
}

// The menu loop; returns true when the run ends with the farewell line.
bool menu_loop(RunState& rs) {
    for (;;) {
        SAY(rs, MENU);
        if (!READ_CHAR(rs)) return rs.BATCH_ACTIVE;
        const char choice = rs.MENU_CHOICE;
        if (is_conversion(choice)) {
            DialoguePoints points(rs);
            RUN_CASE(points, choice);
        } else if (ascii::upper(choice) == 'Z') {
            const bool more = OPTIONS_HELP(rs);
            PUBLISH_SELECTION(rs);
            if (!more) return rs.BATCH_ACTIVE;
        } else {
            return true;
        }
    }
}

// A batch run with a second processor writes on a thread of its own
// (GRIV_THREADS=1 keeps it on one thread, for comparison).
void start_pipeline(RunState& rs) {
    if (!rs.BATCH_ACTIVE || std::thread::hardware_concurrency() < 2) return;
    if (const char* t = std::getenv("GRIV_THREADS"); t != nullptr && std::string_view(t) == "1")
        return;
    rs.PIPE = std::make_unique<Pipeline>(rs.WRITERS, rs.PRINT_OUT);
}

// Everything handed to the writing thread is written before the run ends; a
// write that failed there ends the run as it would have on one thread.
void settle(RunState& rs) {
    if (rs.PIPE) rs.PIPE->drain();
}

// Whatever the files already hold is kept; later failures add nothing to
// the one line already reported.
void salvage(RunState& rs) {
    for (OutFile* f : {&rs.TXT_FILE, &rs.CSV_FILE, &rs.DXF_FILE, &rs.LOG_FILE, &rs.CONSOLE}) {
        try {
            if (f == &rs.CONSOLE)
                OUT_FLUSH(*f);
            else
                OUT_CLOSE(*f);
        } catch (const FileError&) {
            f->buf.clear();
        }
    }
}

}  // namespace

int GRIV() {
    keep_standard_descriptors();
    // A closed console pipe is then an ordinary write error with its reason.
    std::signal(SIGPIPE, SIG_IGN);
    CATCH_SIGNALS();
    auto rs = std::make_unique<RunState>();
    int status = 0;
    try {
        bool farewell = false;
        try {
            start_up(*rs);
            start_pipeline(*rs);
            farewell = menu_loop(*rs);
        } catch (const Interrupted&) {
            // The files end as usual; the prompt on screen stays as it is.
            farewell = false;
        } catch (...) {
            settle(*rs);
            throw;
        }
        settle(*rs);
        finish(*rs, farewell);
    } catch (const FileError& e) {
        salvage(*rs);
        STDERR_LINE(e.what());
        status = EXIT_FILE_ERROR;
    } catch (const RunAbort& e) {
        salvage(*rs);
        STDERR_LINE(e.what());
        status = EXIT_ABORT;
    } catch (const Interrupted&) {
        // A second signal while the files were being closed.
        salvage(*rs);
    }
    if (!rs->ANSWERS.keyboard) ::close(rs->ANSWERS.fd);
    RELEASE_SIGNALS();
    // Whenever it came, a signal ends the program as it would have without
    // the handlers, only with its files complete.
    if (const int sig = PENDING_SIGNAL(); sig != 0) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
    return status;
}

}  // namespace griv
