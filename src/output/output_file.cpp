#include "output/output_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace griv::output {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t NAME_MAX_BYTES = 255;

// The temporary name's prefix for a target called `name`: ".NAME.griv-",
// or ".griv-" when the long form would not fit a file name.
std::string prefix_for(const std::string& name) {
    std::string prefix = ".";
    prefix += name;
    prefix += ".griv-";
    return prefix.size() + 6 <= NAME_MAX_BYTES ? prefix : std::string(".griv-");
}

// Temporary files and folders of runs that ended without removing theirs
// (SIGKILL, a power cut): named like ours, held by no process and older
// than a few seconds (a run locks its own as soon as it creates it).
void remove_orphans(const fs::path& dir, const std::string& prefix) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    if (ec) return;
    const auto now = fs::file_time_type::clock::now();
    std::vector<fs::path> gone;
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        const bool ours =
            (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0) ||
            (name.size() == 12 && name.compare(0, 6, ".griv-") == 0);
        if (!ours) continue;
        std::error_code e2;
        const auto when = fs::last_write_time(it->path(), e2);
        if (e2 || now - when < std::chrono::seconds(10)) continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            gone.push_back(it->path());
        ::close(fd);
    }
    for (const fs::path& p : gone) fs::remove_all(p, ec);
}

mode_t creation_mode(mode_t base) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return base & ~mask;
}

// errno of the first failure to fsync the regular files at `p` (a file, or
// a folder and the files in it), 0 when all went well.
int sync_tree(const fs::path& p) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st {};
    int err = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (err == 0 && S_ISDIR(st.st_mode)) {
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(p, ec)) {
            err = sync_tree(e.path());
            if (err != 0) break;
        }
        if (err == 0 && ec) err = ec.value();
    }
    if (err == 0 && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && err == 0) err = errno;
    return err;
}

// A unique name beside `dest` for the older file or folder moved aside: a
// placeholder made now (an empty file, or an empty folder for a folder),
// which the rename then replaces. Empty when none can be made.
std::string aside_for(const fs::path& dest, bool folder) {
    const fs::path dir = dest.has_parent_path() ? dest.parent_path() : fs::path(".");
    std::string tmpl = (dir / (prefix_for(dest.filename().string()) + "XXXXXX")).string();
    if (folder) return ::mkdtemp(tmpl.data()) ? tmpl : std::string();
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return {};
    ::close(fd);
    return tmpl;
}

bool write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = ENOSPC;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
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
    if (exists && S_ISDIR(st.st_mode)) throw WriteError{"cannot write " + path + ": is a directory"};
    if (exists && !S_ISREG(st.st_mode)) {
        // Opened by the name given: /dev/stdout on a pipe leads to no path.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) throw WriteError{"cannot write " + path + ": " + std::strerror(errno)};
        stream_ = true;
        f = ::fdopen(fd, "wb");
        return;
    }
    const fs::path target = resolved_path(path);
    exists = ::stat(target.c_str(), &st) == 0;
    // A file the user may not write is not replaced behind its back.
    if (exists && ::access(target.c_str(), W_OK) != 0)
        throw WriteError{"cannot write " + path + ": " + std::strerror(errno)};
    final_path_ = target.string();
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string prefix = prefix_for(target.filename().string());
    remove_orphans(dir, prefix);
    std::string tmpl = (dir / (prefix + "XXXXXX")).string();
    int fd;
    {
        const SignalsDeferred deferred;  // made and held for removal at once
        fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
        if (fd < 0)
            throw WriteError{"cannot create a file next to " + path + ": " + std::strerror(errno)};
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
        ::fchmod(fd, creation_mode(0666));
    }
    f = ::fdopen(fd, "wb");
}

void OutputFile::open_staged(const std::string& path) {
    shown_ = path;
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;  // links followed
    if (exists && S_ISDIR(st.st_mode)) throw WriteError{"cannot write " + path + ": is a directory"};
    fs::path dir;
    std::string name = fs::path(path).filename().string();
    if (exists && !S_ISREG(st.st_mode)) {
        // A stream: staged where temporary files go, copied in at the end.
        if (::access(path.c_str(), W_OK) != 0)
            throw WriteError{"cannot write " + path + ": " + std::strerror(errno)};
        stream_ = true;
        const char* tmp = std::getenv("TMPDIR");
        dir = tmp && *tmp ? fs::path(tmp) : fs::path("/tmp");
        if (name.empty() || name == "." || name == "..") name = "stream";
    } else {
        const fs::path target = resolved_path(path);
        final_path_ = target.string();
        name = target.filename().string();
        dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
        if (::stat(target.c_str(), &st) == 0 && ::access(target.c_str(), W_OK) != 0)
            throw WriteError{"cannot write " + path + ": " + std::strerror(errno)};
        remove_orphans(dir, prefix_for(name));
    }
    std::string tmpl = (dir / ((stream_ ? std::string(".griv-") : prefix_for(name)) + "XXXXXX")).string();
    {
        const SignalsDeferred deferred;  // made and held for removal at once
        if (::mkdtemp(tmpl.data()) == nullptr)
            throw WriteError{"cannot write " + path + ": " + std::strerror(errno)};
        temp_held_.hold(tmpl, RemovedOnSignal::Kind::Tree);
        folder_ = tmpl;
    }
    folder_fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd_ >= 0) ::flock(folder_fd_, LOCK_EX);  // a folder nobody locks is an orphan
    staged_ = (fs::path(folder_) / name).string();
}

void OutputFile::open_folder(const std::string& dir, const std::string& prefix) {
    shown_ = dir;
    final_path_ = dir;
    remove_orphans(dir, prefix);
    std::string tmpl = (fs::path(dir) / (prefix + "XXXXXX")).string();
    {
        const SignalsDeferred deferred;  // made and held for removal at once
        if (::mkdtemp(tmpl.data()) == nullptr)
            throw WriteError{"cannot create a folder in " + dir + ": " + std::strerror(errno)};
        temp_held_.hold(tmpl, RemovedOnSignal::Kind::Tree);
        folder_ = tmpl;
    }
    folder_fd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd_ >= 0) ::flock(folder_fd_, LOCK_EX);
    staged_ = folder_;
}

std::string OutputFile::fail(const std::string& shown, int err) {
    discard();
    return "cannot write " + shown + ": " + std::strerror(err != 0 ? err : EIO);
}

std::string OutputFile::commit() {
    bool ok = std::fflush(f) == 0 && !std::ferror(f);
    int err = ok ? 0 : (errno != 0 ? errno : EIO);
    if (ok && !stream_ && ::fsync(::fileno(f)) != 0) {
        ok = false;
        err = errno;
    }
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    f = nullptr;
    if (ok && !stream_ && std::rename(temp_path_.c_str(), final_path_.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) return fail(shown_, err);
    temp_path_.clear();
    temp_held_.forget();
    return {};
}

std::string OutputFile::copy_into_stream() {
    std::vector<fs::path> entries;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder_, ec)) entries.push_back(e.path());
    if (entries.size() != 1 || !fs::is_regular_file(entries[0], ec)) {
        discard();
        return "cannot write " + shown_ + ": a device or FIFO takes one file, and this format writes " +
               (entries.size() == 1 ? std::string("a folder") : std::to_string(entries.size()) + " files") +
               " (write it to a file)";
    }
    const int in = ::open(entries[0].c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(shown_, errno);
    const int out = ::open(shown_.c_str(), O_WRONLY | O_CLOEXEC);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return fail(shown_, err);
    }
    static char buf[1 << 16];
    int err = 0;
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        if (n <= 0) break;
        if (!write_all(out, buf, static_cast<std::size_t>(n))) {
            err = errno;
            break;
        }
    }
    ::close(in);
    if (::close(out) != 0 && err == 0) err = errno;
    if (err != 0) return fail(shown_, err);
    discard();
    return {};
}

std::string OutputFile::swap_set(const std::vector<std::string>& also_replaced) {
    // Where each staged entry goes: the target itself (links followed) for
    // the file named after it, its folder for the siblings.
    const fs::path target(final_path_);
    const bool one_folder = staged_ == folder_;  // open_folder()
    const fs::path dest_dir = one_folder ? target
                              : target.has_parent_path() ? target.parent_path()
                                                         : fs::path(".");
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder_, ec))
        names.push_back(e.path().filename().string());
    if (ec) return fail(shown_, ec.value());
    std::sort(names.begin(), names.end());
    const auto dest_of = [&](const std::string& name) {
        const fs::path d = dest_dir / name;
        return !one_folder && d == dest_dir / target.filename() ? target : resolved_path(d.string());
    };
    const auto shown_of = [&](const std::string& name) {
        return !one_folder && name == target.filename().string() ? shown_ : (dest_dir / name).string();
    };

    // Every new file on disk, each taking the mode and owner of the file it
    // replaces; every older one writable by the user.
    for (const std::string& name : names) {
        const fs::path staged = fs::path(folder_) / name, dest = dest_of(name);
        struct stat old {}, now {};
        ::lstat(staged.c_str(), &now);
        const bool folder = S_ISDIR(now.st_mode);
        if (::stat(dest.c_str(), &old) == 0) {
            if (S_ISDIR(old.st_mode) != folder)
                return fail(shown_of(name), folder ? ENOTDIR : EISDIR);
            if (::access(dest.c_str(), W_OK) != 0) return fail(shown_of(name), errno);
            if (!folder) {
                ::chmod(staged.c_str(), old.st_mode & 07777);
                if (::chown(staged.c_str(), old.st_uid, old.st_gid) != 0)
                    (void)::chown(staged.c_str(), static_cast<uid_t>(-1), old.st_gid);
                ::chmod(staged.c_str(), old.st_mode & 07777);
            }
        } else if (!folder) {
            ::chmod(staged.c_str(), creation_mode(0666));
        }
        if (const int err = sync_tree(staged); err != 0) return fail(shown_of(name), err);
    }
    std::vector<std::string> older;  // the older files of the set, by name
    const std::vector<std::string>* const lists[] = {&names, &also_replaced};
    for (const std::vector<std::string>* list : lists)
        for (const std::string& name : *list) {
            struct stat st {};
            if (std::find(older.begin(), older.end(), name) != older.end()) continue;
            if (::lstat(dest_of(name).c_str(), &st) != 0) continue;
            // A folder of the user's with a sibling's name is not taken.
            if (list == &also_replaced && S_ISDIR(st.st_mode)) continue;
            older.push_back(name);
        }

    const SignalsDeferred deferred;  // the swap is done, or undone, before a signal ends the run
    if (names.size() == 1 && older.size() <= 1 &&
        (older.empty() || older[0] == names[0]) && !fs::is_directory(fs::path(folder_) / names[0], ec)) {
        // One file: one rename replaces it.
        if (std::rename((fs::path(folder_) / names[0]).c_str(), dest_of(names[0]).c_str()) != 0)
            return fail(shown_of(names[0]), errno);
    } else {
        std::vector<std::pair<fs::path, fs::path>> moved_aside, put_in;  // (from, to)
        const auto undo = [&] {
            for (auto it = put_in.rbegin(); it != put_in.rend(); ++it)
                std::rename(it->second.c_str(), it->first.c_str());
            for (auto it = moved_aside.rbegin(); it != moved_aside.rend(); ++it)
                std::rename(it->second.c_str(), it->first.c_str());
        };
        for (const std::string& name : older) {
            const fs::path dest = dest_of(name);
            const std::string aside = aside_for(dest, fs::is_directory(dest, ec));
            if (aside.empty() || std::rename(dest.c_str(), aside.c_str()) != 0) {
                const int err = errno;
                if (!aside.empty()) ::remove(aside.c_str());
                undo();
                return fail(shown_of(name), err);
            }
            moved_aside.emplace_back(dest, aside);
        }
        for (const std::string& name : names) {
            const fs::path from = fs::path(folder_) / name, dest = dest_of(name);
            if (std::rename(from.c_str(), dest.c_str()) != 0) {
                const int err = errno;
                undo();
                return fail(shown_of(name), err);
            }
            put_in.emplace_back(from, dest);
        }
        for (const auto& [dest, aside] : moved_aside) fs::remove_all(aside, ec);
    }
    // The renames themselves made durable (best effort: they are done).
    const int dir = ::open(dest_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    discard();
    return {};
}

std::string OutputFile::commit(const std::vector<std::string>& also_replaced) {
    return stream_ ? copy_into_stream() : swap_set(also_replaced);
}

void OutputFile::discard() {
    if (f) std::fclose(f);
    f = nullptr;
    if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
    temp_path_.clear();
    if (!folder_.empty()) {
        std::error_code ec;
        fs::remove_all(folder_, ec);
        folder_.clear();
    }
    if (folder_fd_ >= 0) ::close(folder_fd_);
    folder_fd_ = -1;
    temp_held_.forget();
}

}  // namespace griv::output
