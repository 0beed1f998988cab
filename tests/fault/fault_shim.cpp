// Faults for the end-to-end tests, loaded into the program with LD_PRELOAD
// (never part of griv itself). The environment says which call fails:
//
//   GRIV_FAULT        write | fsync | close | rename | signal | signal-fsync
//   GRIV_FAULT_MATCH  a part of the path the call is about (the file written,
//                     synced or closed; the new name of a rename)
//   GRIV_FAULT_AFTER  write: the bytes that still fit (a full disk), 0 by default
//
// write: fwrite, write and pwrite on a matching file fail with ENOSPC once
// GRIV_FAULT_AFTER bytes went to such files. fsync, close: fsync/fdatasync,
// close/fclose of a matching file fail with EIO (close does close it).
// rename: the first rename onto a matching name fails with EIO, doing nothing.
// signal: the first rename onto a matching name sends the program SIGTERM
// first, then renames. signal-fsync: the first fsync of a matching file
// sends SIGTERM first, then syncs.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* fault() {
    const char* f = std::getenv("GRIV_FAULT");
    return f ? f : "";
}
bool is(const char* op) { return std::strcmp(fault(), op) == 0; }

bool matches(const char* path) {
    const char* m = std::getenv("GRIV_FAULT_MATCH");
    return path && m && *m && std::strstr(path, m) != nullptr;
}

bool fd_matches(int fd) {
    if (fd < 0) return false;
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = 0;
    return matches(path);
}

long long g_written = 0;

// Whether a write of `n` bytes to a matching file is refused.
bool disk_full(std::size_t n) {
    if (!is("write")) return false;
    const char* a = std::getenv("GRIV_FAULT_AFTER");
    const long long room = a ? std::atoll(a) : 0;
    if (g_written + static_cast<long long>(n) > room) return true;
    g_written += static_cast<long long>(n);
    return false;
}

template <class F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

size_t fwrite(const void* p, size_t size, size_t count, FILE* f) {
    static const auto next = real<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
    if (size * count > 0 && is("write") && fd_matches(fileno(f)) && disk_full(size * count)) {
        errno = ENOSPC;
        return 0;
    }
    return next(p, size, count, f);
}

ssize_t write(int fd, const void* p, size_t n) {
    static const auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    if (n > 0 && is("write") && fd_matches(fd) && disk_full(n)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, p, n);
}

ssize_t pwrite64(int fd, const void* p, size_t n, off_t at) {
    static const auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
    if (n > 0 && is("write") && fd_matches(fd) && disk_full(n)) {
        errno = ENOSPC;
        return -1;
    }
    return next(fd, p, n, at);
}

int fsync(int fd) {
    static const auto next = real<int (*)(int)>("fsync");
    if (is("fsync") && fd_matches(fd)) {
        errno = EIO;
        return -1;
    }
    static bool signalled = false;
    if (is("signal-fsync") && fd_matches(fd) && !signalled) {
        signalled = true;
        ::kill(::getpid(), SIGTERM);
    }
    return next(fd);
}

int fdatasync(int fd) {
    static const auto next = real<int (*)(int)>("fdatasync");
    if (is("fsync") && fd_matches(fd)) {
        errno = EIO;
        return -1;
    }
    return next(fd);
}

int close(int fd) {
    static const auto next = real<int (*)(int)>("close");
    const bool fail = is("close") && fd_matches(fd);
    const int r = next(fd);
    if (fail) {
        errno = EIO;
        return -1;
    }
    return r;
}

int fclose(FILE* f) {
    static const auto next = real<int (*)(FILE*)>("fclose");
    const bool fail = is("close") && fd_matches(fileno(f));
    const int r = next(f);
    if (fail) {
        errno = EIO;
        return EOF;
    }
    return r;
}

int rename(const char* from, const char* to) {
    static const auto next = real<int (*)(const char*, const char*)>("rename");
    static bool failed = false;  // once: the undo that follows succeeds
    if (is("rename") && matches(to) && !failed) {
        failed = true;
        errno = EIO;
        return -1;
    }
    static bool signalled = false;
    if (is("signal") && matches(to) && !signalled) {
        signalled = true;
        ::kill(::getpid(), SIGTERM);
    }
    return next(from, to);
}

}  // extern "C"
