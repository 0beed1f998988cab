#include "cli/output_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "cli/command_errors.hpp"

namespace griv::cli {

namespace fs = std::filesystem;

namespace {

// Temporary files of runs that ended without removing theirs (SIGKILL,
// a power cut): named like ours, held by no process and older than a few
// seconds (a run takes its lock as soon as it creates its file).
void remove_orphans(const fs::path& dir, const std::string& prefix) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    if (ec) return;
    const auto now = fs::file_time_type::clock::now();
    for (; it != end; it.increment(ec)) {
        if (ec) return;
        const std::string name = it->path().filename().string();
        const bool ours = (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) ||
                          (name.size() == 12 && name.compare(0, 6, ".griv-") == 0);
        if (!ours) continue;
        std::error_code e2;
        const auto when = fs::last_write_time(it->path(), e2);
        if (e2 || now - when < std::chrono::seconds(10)) continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(it->path().c_str());
        ::close(fd);
    }
}

}  // namespace

fs::path resolved_path(const std::string& path) {
    fs::path p(path);
    std::error_code ec;
    for (int hops = 0; hops < 40 && fs::is_symlink(p, ec); ++hops) {
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) break;
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    return p;
}

void OutputFile::open(const std::string& path) {
    shown_ = path;
    struct stat st {};
    bool exists = ::stat(path.c_str(), &st) == 0;  // links followed
    if (exists && S_ISDIR(st.st_mode)) throw FileError{"cannot write " + path + ": is a directory"};
    if (exists && !S_ISREG(st.st_mode)) {
        // Opened by the name given: /dev/stdout on a pipe leads to no path.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) throw FileError{"cannot write " + path + ": " + std::strerror(errno)};
        stream_ = true;
        f = ::fdopen(fd, "wb");
        return;
    }
    const fs::path target = resolved_path(path);
    exists = ::stat(target.c_str(), &st) == 0;
    // A file the user may not write is not replaced behind its back.
    if (exists && ::access(target.c_str(), W_OK) != 0)
        throw FileError{"cannot write " + path + ": " + std::strerror(errno)};
    final_path_ = target.string();
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string prefix = ".";
    prefix += target.filename().string();
    prefix += ".griv-";
    remove_orphans(dir, prefix);
    // A name too long for the directory with the prefix takes a short one.
    const std::string name = prefix.size() + 6 <= 255 ? prefix + "XXXXXX" : ".griv-XXXXXX";
    std::string tmpl = (dir / name).string();
    int fd;
    {
        const SignalsDeferred deferred;  // made and held for removal at once
        fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
        if (fd < 0)
            throw FileError{"cannot create a file next to " + path + ": " + std::strerror(errno)};
        // Locked until the end: a temporary file nobody locks is an orphan.
        ::flock(fd, LOCK_EX);
        temp_held_.hold(tmpl, RemovedOnSignal::Kind::File);
    }
    temp_path_ = tmpl;
    if (exists) {
        ::fchmod(fd, st.st_mode & 07777);
        if (::fchown(fd, st.st_uid, st.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
        // Set-id bits are cleared by a change of owner: put them back.
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    f = ::fdopen(fd, "wb");
}

std::string OutputFile::commit() {
    bool ok = std::fflush(f) == 0;
    if (ok && !stream_) ok = ::fsync(::fileno(f)) == 0;
    int err = ok ? 0 : errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    f = nullptr;
    if (ok && !stream_ && std::rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        discard();
        return "cannot write " + shown_ + ": " + std::strerror(err);
    }
    temp_path_.clear();
    temp_held_.forget();
    return {};
}

void OutputFile::discard() {
    if (f) std::fclose(f);
    f = nullptr;
    if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
    temp_path_.clear();
    temp_held_.forget();
}
}  // namespace griv::cli
