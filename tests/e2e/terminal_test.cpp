// The program in a real terminal (a tmux pane), typed at as a person would:
// wait for each prompt on the screen, type the answer, press Enter.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "e2e/harness.hpp"

namespace griv_e2e {
namespace {

bool have_tmux() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

std::string capture(const std::string& cmd) { return griv_test::command_output(cmd); }

std::size_t count(const std::string& s, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
    return n;
}

// One private tmux server with one 200x50 pane running the program.
class Terminal {
public:
    // The shell's trap keeps it alive through a Ctrl-C, to show the status;
    // the program starts with the default action, as from any shell.
    explicit Terminal(const TempDir& dir) : socket_("griv_e2e_" + std::to_string(::getpid())) {
        const std::string cmd =
            "trap : INT; " + std::string(GRIV_EXE) + "; echo \"[griv ended $?]\"; sleep 600";
        std::system(
            (tmux() + " new-session -d -x 200 -y 50 -c '" + dir.work.string() + "' '" + cmd + "'")
                .c_str());
    }
    ~Terminal() { std::system((tmux() + " kill-server >/dev/null 2>&1").c_str()); }

    std::string screen() const { return capture(tmux() + " capture-pane -p -J -S - 2>/dev/null"); }

    // Waits until `text` shows on the screen (with its history) `times` times.
    bool wait_for(const std::string& text, std::size_t times = 1) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline) {
            if (count(screen(), text) >= times) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "never saw \"" << text << "\" " << times << " times; screen:\n"
                      << screen();
        return false;
    }

    void type(const std::string& answer) const {
        if (!answer.empty()) std::system((tmux() + " send-keys -t 0 -l '" + answer + "'").c_str());
        std::system((tmux() + " send-keys -t 0 Enter").c_str());
    }

    void key(const char* name) const { std::system((tmux() + " send-keys -t 0 " + name).c_str()); }

private:
    std::string tmux() const { return "tmux -L " + socket_; }
    std::string socket_;
};

const std::string MENU_END = "per uscire dal programma----------->";
const std::string CODE_PROMPT = "o digitare EXIT per tornare al menu' ------->";

TEST(Terminal, OnePointTypedAtTheKeyboard) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir dir;
    Terminal t(dir);
    ASSERT_TRUE(t.wait_for(MENU_END));
    t.type("a");
    ASSERT_TRUE(t.wait_for(CODE_PROMPT));
    t.type("P1");
    ASSERT_TRUE(t.wait_for("Latitudine GGPPSS.SSS"));
    t.type("423015.5");
    ASSERT_TRUE(t.wait_for("Longitudine +/-GGPPSS.SSS"));
    t.type("123045.25");
    ASSERT_TRUE(t.wait_for("Quota s.l.m."));
    t.type("250.");
    ASSERT_TRUE(t.wait_for(CODE_PROMPT, 2));
    t.type("EXIT");
    ASSERT_TRUE(t.wait_for(MENU_END, 2));
    t.type("");
    ASSERT_TRUE(t.wait_for("[griv ended 0]"));

    const std::string screen = t.screen();
    EXPECT_NE(screen.find("\nOKAY - FINE ESECUZIONE\n"), std::string::npos) << screen;
    EXPECT_NE(
        screen.find(" Datum ROMA 1940 - ell.Hayford / Roma M.Mario\n Coordinate geografiche\n"),
        std::string::npos)
        << screen;
    EXPECT_NE(screen.find(" codice P1"), std::string::npos) << screen;
    EXPECT_EQ(dir.file("GRIV.LOG"), "a\n" + code_echo("P1") +
                                        "    423015.50000\n    123045.25000\n       250.00000\n" +
                                        code_echo("EXIT") + " \n");
    EXPECT_NE(dir.file("GRIV.TXT").find(" codice P1"), std::string::npos);
    EXPECT_TRUE(ends_with(dir.file("GRIV.DXF"), "0\nENDSEC\n0\nEOF\n"));
}

TEST(Terminal, HelpPagesAndEndOfInputAtTheKeyboard) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir dir;
    Terminal t(dir);
    ASSERT_TRUE(t.wait_for(MENU_END));
    t.type("Z");
    ASSERT_TRUE(t.wait_for("<H> per l'help sull'uso del programma"));
    t.type("h");
    for (std::size_t page = 1; page <= 5; ++page) {
        ASSERT_TRUE(t.wait_for("<RETURN>", page));
        t.type("");
    }
    ASSERT_TRUE(t.wait_for(MENU_END, 2));
    t.key("C-d");  // end of the keyboard input: silent end, files finished
    ASSERT_TRUE(t.wait_for("[griv ended 0]"));
    EXPECT_EQ(t.screen().find("OKAY"), std::string::npos);
    EXPECT_EQ(dir.file("GRIV.LOG"), "Z\nh\n \n \n \n \n \n");
    EXPECT_EQ(dir.file("GRIV.DXF"), DXF_EMPTY);
}

// Ctrl-C amid a point: the point is dropped, the drawing gets its trailer and
// the program ends by SIGINT (status 130 in the shell), without the farewell.
TEST(Terminal, CtrlCAtThePrompt) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir dir;
    Terminal t(dir);
    ASSERT_TRUE(t.wait_for(MENU_END));
    t.type("a");
    ASSERT_TRUE(t.wait_for(CODE_PROMPT));
    t.type("P1");
    ASSERT_TRUE(t.wait_for("Latitudine GGPPSS.SSS"));
    t.key("C-c");
    ASSERT_TRUE(t.wait_for("[griv ended 130]"));
    EXPECT_EQ(t.screen().find("OKAY"), std::string::npos);
    EXPECT_EQ(dir.file("GRIV.LOG"), "a\n" + code_echo("P1"));
    EXPECT_EQ(dir.file("GRIV.TXT"), "");
    EXPECT_EQ(dir.file("GRIV.DXF"), DXF_EMPTY);
}

}  // namespace
}  // namespace griv_e2e
