#include "cli/signal_cleanup.hpp"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace griv::cli {
namespace {

// The table the handler reads: a slot's path is written before its kind is
// set, and its kind cleared before the slot is used again.
constexpr int SLOTS = 8;
constexpr std::size_t PATH_ROOM = 4096;
constexpr int EMPTY = 0, FILE_SLOT = 1, FOLDER_SLOT = 2;
char g_paths[SLOTS][PATH_ROOM];
volatile std::sig_atomic_t g_kinds[SLOTS];
volatile std::sig_atomic_t g_order[SLOTS];  // when each slot was set
volatile std::sig_atomic_t g_count = 0;

extern "C" void remove_and_end(int sig) {
    for (int i = 0; i < SLOTS; ++i)
        if (g_kinds[i] == FILE_SLOT) ::unlink(g_paths[i]);
    // Folders, the last set first: a folder inside another goes before it.
    for (std::sig_atomic_t n = g_count; n > 0; --n)
        for (int i = 0; i < SLOTS; ++i)
            if (g_kinds[i] == FOLDER_SLOT && g_order[i] == n) ::rmdir(g_paths[i]);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void install_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction before {};
        if (::sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = remove_and_end;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(sig, &sa, nullptr);
    }
}

}  // namespace

bool RemovedOnSignal::hold(const std::string& path, Kind kind) {
    forget();
    install_handlers();
    if (path.size() >= PATH_ROOM) return false;
    for (int i = 0; i < SLOTS; ++i) {
        if (g_kinds[i] != EMPTY) continue;
        std::memcpy(g_paths[i], path.c_str(), path.size() + 1);
        const std::sig_atomic_t order = g_count + 1;
        g_count = order;
        g_order[i] = order;
        g_kinds[i] = kind == Kind::File ? FILE_SLOT : FOLDER_SLOT;
        slot_ = i;
        return true;
    }
    return false;
}

void RemovedOnSignal::forget() {
    if (slot_ >= 0) g_kinds[slot_] = EMPTY;
    slot_ = -1;
}

}  // namespace griv::cli
