#include "output/signal_cleanup.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace griv::output {
namespace {

// The table the handler reads: a slot's path is written before its kind is
// set, and its kind cleared before the slot is used again.
constexpr int SLOTS = 8;
constexpr std::size_t PATH_ROOM = 4096;
constexpr int EMPTY = 0, FILE_SLOT = 1, FOLDER_SLOT = 2, TREE_SLOT = 3;
constexpr int TREE_DEPTH = 2;  // folders inside a tree's folder, and inside those
char g_paths[SLOTS][PATH_ROOM];
volatile std::sig_atomic_t g_kinds[SLOTS];
volatile std::sig_atomic_t g_order[SLOTS];  // when each slot was set
volatile std::sig_atomic_t g_count = 0;

// Removes everything in the open folder `dir`, folders `depth` levels down
// with their contents. Entries are read afresh until a pass removes none,
// as removing them under getdents64 may skip some.
void empty_folder(int dir, int depth) {
    alignas(dirent64) char buf[2048];
    for (bool removed = true; removed;) {
        removed = false;
        if (::lseek(dir, 0, SEEK_SET) != 0) return;
        for (ssize_t n; (n = ::getdents64(dir, buf, sizeof buf)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const dirent64*>(buf + at);
                at += e->d_reclen;
                const char* name = e->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                if (::unlinkat(dir, name, 0) == 0) {
                    removed = true;
                } else if (depth > 0) {
                    const int sub = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                    if (sub < 0) continue;
                    empty_folder(sub, depth - 1);
                    ::close(sub);
                    removed = ::unlinkat(dir, name, AT_REMOVEDIR) == 0 || removed;
                }
            }
        }
    }
}

extern "C" void remove_and_end(int sig) {
    for (int i = 0; i < SLOTS; ++i)
        if (g_kinds[i] == FILE_SLOT) ::unlink(g_paths[i]);
    for (int i = 0; i < SLOTS; ++i) {
        if (g_kinds[i] != TREE_SLOT) continue;
        const int dir = ::open(g_paths[i], O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir < 0) continue;
        empty_folder(dir, TREE_DEPTH);
        ::close(dir);
    }
    // Folders, the last set first: a folder inside another goes before it.
    for (std::sig_atomic_t n = g_count; n > 0; --n)
        for (int i = 0; i < SLOTS; ++i)
            if ((g_kinds[i] == FOLDER_SLOT || g_kinds[i] == TREE_SLOT) && g_order[i] == n)
                ::rmdir(g_paths[i]);
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

constexpr int SERVED[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

void install_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int sig : SERVED) {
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

SignalsDeferred::SignalsDeferred() {
    sigset_t served;
    sigemptyset(&served);
    for (int sig : SERVED) sigaddset(&served, sig);
    ::pthread_sigmask(SIG_BLOCK, &served, &before_);
}

SignalsDeferred::~SignalsDeferred() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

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
        g_kinds[i] = kind == Kind::File     ? FILE_SLOT
                     : kind == Kind::Folder ? FOLDER_SLOT
                                            : TREE_SLOT;
        slot_ = i;
        return true;
    }
    return false;
}

void RemovedOnSignal::forget() {
    if (slot_ >= 0) g_kinds[slot_] = EMPTY;
    slot_ = -1;
}

}  // namespace griv::output
