#include "cli/convert_command.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/classic_files.hpp"
#include "cli/command_errors.hpp"
#include "cli/finite_box.hpp"
#include "cli/row_output.hpp"
#include "cli/row_reader.hpp"
#include "chains/run_case.hpp"
#include "cli/target_corrections.hpp"
#include "griv/griv.hpp"
#include "text/ascii.hpp"

namespace griv::cli {
namespace {

namespace fs = std::filesystem;

// The temporary output file, removed when the run is interrupted.
char g_temp_path[4096] = {0};

extern "C" void remove_temp_and_exit(int sig) {
    if (g_temp_path[0] != '\0') ::unlink(g_temp_path);
    classic_files_signal_cleanup();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Installed once; a signal that whoever started us ignores (SIGHUP under
// nohup, SIGINT in a background job) stays ignored.
void remove_temp_files_on_signals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction before {};
        if (::sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = remove_temp_and_exit;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(sig, &sa, nullptr);
    }
}

using ascii::lower;
using ascii::trim;

// A header's column name: it begins with a letter (any non-ASCII byte counts
// as one) or '_' and has no more digits than letters: "lat", "Est (m)",
// "wgs84_lat", not "43.5x", "N43.5", "-" or an empty field.
bool looks_like_name(std::string_view s) {
    s = trim(s);
    if (s.empty()) return false;
    auto letter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               static_cast<unsigned char>(c) >= 0x80;
    };
    if (!letter(s.front()) && s.front() != '_') return false;
    int letters = 0, digits = 0;
    for (char c : s) {
        if (letter(c)) ++letters;
        if (c >= '0' && c <= '9') ++digits;
    }
    return digits <= letters;
}

SystemId system_named(const std::string& name) {
    const auto id = find_system(name);
    if (!id) throw UsageError{"unknown system \"" + name + "\" (the list: griv systems)"};
    return *id;
}

Delimiter delimiter_named(const std::string& name) {
    const std::string n = lower(name);
    if (n.empty()) return Delimiter::Unknown;
    if (n == "," || n == "comma") return Delimiter::Comma;
    if (n == ";" || n == "semicolon") return Delimiter::Semicolon;
    if (n == "\t" || n == "\\t" || n == "tab") return Delimiter::Tab;
    if (n == " " || n == "blank" || n == "blanks" || n == "space") return Delimiter::Blanks;
    throw UsageError{"unknown delimiter \"" + name + "\" (comma, semicolon, tab or blanks)"};
}

// Where each input field comes from: a 0-based position, or a header name
// still to be looked up.
struct Slot {
    int index = -1;  // -1: absent
    std::string name;
};

struct Layout {
    Slot code, c1, c2, h;  // c2 unused for MGRS
    bool explicit_columns = false;
    bool by_name = false;
};

Slot slot_of(std::string_view item) {
    item = trim(item);
    Slot s;
    if (item.empty() || item == "-") return s;
    int n = 0;
    const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), n);
    if (ec == std::errc() && end == item.data() + item.size()) {
        if (n < 1) throw UsageError{"column numbers start at 1"};
        s.index = n - 1;
    } else {
        s.index = -2;  // by name
        s.name = std::string(item);
    }
    return s;
}

Layout layout_of(const std::string& columns, bool mgrs) {
    Layout l;
    const int coords = mgrs ? 1 : 2;
    if (columns.empty()) {
        l.code.index = 0;
        l.c1.index = 1;
        if (!mgrs) l.c2.index = 2;
        l.h.index = coords + 1;  // optional
        return l;
    }
    l.explicit_columns = true;
    std::vector<Slot> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = columns.find(',', start);
        items.push_back(slot_of(std::string_view(columns).substr(start, comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    const int n = static_cast<int>(items.size());
    if (n < coords || n > coords + 2)
        throw UsageError{"--columns takes " + std::string(mgrs ? "[code,]reference[,height]"
                                                               : "[code,]first,second[,height]")};
    std::size_t k = 0;
    if (n > coords) l.code = items[k++];
    l.c1 = items[k++];
    if (!mgrs) l.c2 = items[k++];
    if (k < items.size()) l.h = items[k++];
    if (l.c1.index == -1 || (!mgrs && l.c2.index == -1))
        throw UsageError{"--columns must name the coordinates"};
    for (const Slot* s : {&l.code, &l.c1, &l.c2, &l.h})
        if (s->index == -2) l.by_name = true;
    return l;
}

void resolve(Slot& s, const std::vector<std::string>& header) {
    if (s.index != -2) return;
    for (std::size_t i = 0; i < header.size(); ++i)
        if (lower(trim(header[i])) == lower(trim(s.name))) {
            s.index = static_cast<int>(i);
            return;
        }
    throw UsageError{"no column named \"" + s.name + "\" in the header"};
}

// A progress line on a terminal's standard error: rows, rows per second and,
// when the input's size is known, percentage and time left; shown from the
// first thousand rows on, refreshed every quarter of a second.
class Progress {
public:
    Progress(bool on, std::istream& in, std::uintmax_t size) : on_(on), in_(in), size_(size) {
        start_ = last_ = std::chrono::steady_clock::now();
    }
    void tick(long rows) {
        if (!on_ || (rows & 1023) != 0) return;
        const auto now = std::chrono::steady_clock::now();
        // The first line at once, however fast the rows go; then four a second.
        if (started_ && now - last_ < std::chrono::milliseconds(250)) return;
        last_ = now;
        const double secs = std::chrono::duration<double>(now - start_).count();
        const double rate = secs > 0 ? static_cast<double>(rows) / secs : 0;
        char line[160];
        int n = std::snprintf(line, sizeof line, "\rgriv: %ld rows, %.0f rows/s", rows, rate);
        if (size_ > 0) {
            const std::streamoff pos = in_.tellg();
            if (pos > 0) {
                const double done = static_cast<double>(pos) / static_cast<double>(size_);
                const double left = done > 0 ? secs * (1 - done) / done : 0;
                n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n),
                                   ", %.0f%%, %.0f s left", 100 * done, left);
            }
        }
        std::fputs(line, stderr);
        std::fputs("\x1b[K", stderr);
        shown_ = started_ = true;
    }
    void clear() {
        if (shown_) std::fputs("\r\x1b[K", stderr);
        shown_ = false;
    }

private:
    bool on_;
    std::istream& in_;
    std::uintmax_t size_;
    bool shown_ = false, started_ = false;
    std::chrono::steady_clock::time_point start_, last_;
};

// ---- the run --------------------------------------------------------------

constexpr double NO_HEIGHT = std::numeric_limits<double>::quiet_NaN();

struct Rejection {
    int column;  // 1-based field
    std::string reason;
};

class Converter {
public:
    // wanted: the systems the output shows; only they are computed.
    Converter(const ConvertOptions& o, SystemId from, std::vector<SystemId> wanted, Profile profile,
              const TargetCorrections& corrections)
        : o_(o), from_(from), kind_(info(from).kind), wanted_(std::move(wanted)), profile_(profile),
          corrections_(corrections) {
        form_ = o.angles == "dms"      ? AngleForm::Dms
                : o.angles == "packed" ? AngleForm::Packed
                                       : AngleForm::Decimal;
        // A point the box holds converts without fail: its conversion may
        // wait and run on either thread (not when a fit's correction may fail).
        defers_ = kind_ != Kind::Mgrs && o.mgrs_digits >= 1 && o.mgrs_digits <= MGRS_DIGITS_MAX &&
                  !corrections.may_fail();
        if (defers_) box_.emplace(from_);
    }

    // Reads the point of a record; a rejection when unusable. When defers(),
    // the point is left in point() for convert_point(); else it is converted
    // here, into `out`, one result a system (as convert_all fills them; only
    // the wanted systems are set).
    // Whether the point lies in the source system's area is left in in_area().
    std::optional<Rejection> convert(const std::vector<std::string>& f, const Layout& l,
                                     bool& has_h, std::span<Result> out) {
        const int n = static_cast<int>(f.size());
        if (!l.explicit_columns) {
            const int coords = kind_ == Kind::Mgrs ? 1 : 2;
            if (n != coords + 1 && n != coords + 2)
                return Rejection{n < coords + 1 ? n + 1 : coords + 3,
                                 "wrong number of fields: " + std::to_string(n) + ", expected " +
                                     std::to_string(coords + 1) + " or " +
                                     std::to_string(coords + 2)};
        } else {
            int need = 0;
            for (const Slot* s : {&l.code, &l.c1, &l.c2, &l.h}) need = std::max(need, s->index + 1);
            if (n < need)
                return Rejection{n + 1, "wrong number of fields: " + std::to_string(n) +
                                            ", expected at least " + std::to_string(need)};
        }
        double h = 0;
        has_h = l.h.index >= 0 && l.h.index < n &&
                !trim(f[static_cast<std::size_t>(l.h.index)]).empty();
        if (has_h) {
            const NumberStatus st =
                parse_number(f[static_cast<std::size_t>(l.h.index)], comma_ok(), h);
            if (st != NumberStatus::Ok)
                return Rejection{l.h.index + 1, st == NumberStatus::NotFinite
                                                    ? "height: not a finite number"
                                                    : "height: not a number"};
        }
        const int i1 = l.c1.index;
        try {
            if (kind_ == Kind::Mgrs) {
                const std::string& ref = f[static_cast<std::size_t>(i1)];
                ref_text_ = ref;
                try {
                    from_mgrs(ref, from_, profile_);
                } catch (const Error&) {
                    return Rejection{i1 + 1, "unusable MGRS reference"};
                }
                // A result that is not finite is rejected by the catch below.
                convert_all(ref, from_, out, o_.mgrs_digits, profile_, has_h ? h : NO_HEIGHT);
                in_area_ = out[mgrs_datum_system(from_).index].in_area;
                return std::nullopt;
            }
            Coordinates c;
            c.h = has_h ? h : NO_HEIGHT;
            if (kind_ == Kind::Geographic) {
                int lat = i1, lon = l.c2.index;
                if (o_.lonlat) std::swap(lat, lon);
                std::string why =
                    parse_angle(f[static_cast<std::size_t>(lat)], form_, comma_ok(), "NS", c.c1);
                if (!why.empty()) return Rejection{lat + 1, "latitude: " + why};
                why = parse_angle(f[static_cast<std::size_t>(lon)], form_, comma_ok(), "EW", c.c2);
                if (!why.empty()) return Rejection{lon + 1, "longitude: " + why};
                if (std::fabs(c.c1) > 90) return Rejection{lat + 1, "latitude beyond 90 degrees"};
                if (std::fabs(c.c2) > 180)
                    return Rejection{lon + 1, "longitude beyond 180 degrees"};
                lat_text_ = f[static_cast<std::size_t>(lat)];
                lon_text_ = f[static_cast<std::size_t>(lon)];
            } else {
                for (int k = 0; k < 2; ++k) {
                    const int idx = k == 0 ? i1 : l.c2.index;
                    double& v = k == 0 ? c.c1 : c.c2;
                    const NumberStatus st =
                        parse_number(f[static_cast<std::size_t>(idx)], comma_ok(), v);
                    if (st != NumberStatus::Ok)
                        return Rejection{idx + 1, st == NumberStatus::NotFinite
                                                      ? "not a finite number"
                                                      : "not a number"};
                }
            }
            taken_ = c;
            in_area_ = griv::in_area(from_, c);
            deferred_ = box_ && box_->holds(c);
            if (!deferred_) corrections_.convert(from_, c, wanted_, out, o_.mgrs_digits, profile_);
        } catch (const Error& e) {
            std::string why = e.what();
            if (why.rfind("griv: ", 0) == 0) why.erase(0, 6);
            return Rejection{i1 + 1, why};
        }
        return std::nullopt;
    }

    // Whether a first record is a header: each of its coordinate fields is
    // there, reads as no coordinate and looks like a name. A first record
    // that is neither data nor a header is a bad row like any other.
    bool looks_like_header(const std::vector<std::string>& f, const Layout& l) {
        auto field = [&](int i) -> const std::string* {
            return i >= 0 && i < static_cast<int>(f.size()) ? &f[static_cast<std::size_t>(i)]
                                                            : nullptr;
        };
        if (kind_ == Kind::Mgrs) {
            const std::string* r = field(l.c1.index);
            if (!r || !looks_like_name(*r)) return false;
            try {
                from_mgrs(*r, from_);
                return false;
            } catch (const Error&) {
                return true;
            }
        }
        for (int idx : {l.c1.index, l.c2.index}) {
            const std::string* s = field(idx);
            if (!s || !looks_like_name(*s)) return false;
            double v = 0;
            if (kind_ == Kind::Geographic ? parse_angle(*s, form_, comma_ok(), "NSEW", v).empty()
                                          : parse_number(*s, comma_ok(), v) == NumberStatus::Ok)
                return false;
        }
        return true;
    }

    void set_delimiter(Delimiter d) { delimiter_ = d; }

    // Whether the last usable record's conversion was left to convert_point().
    bool deferred() const { return deferred_; }
    // The point of the last usable record.
    const Coordinates& point() const { return taken_; }
    // The results of a point convert() left; reads nothing convert() changes.
    void convert_point(const Coordinates& c, std::span<Result> out) const {
        corrections_.convert(from_, c, wanted_, out, o_.mgrs_digits, profile_);
    }
    // Whether the last usable record's point lies in its system's area.
    bool in_area() const { return in_area_; }

    // The answers the dialogue takes for the point just converted, after its
    // code: the numbers in the order it asks them (an empty height answer when
    // the row had none), or the MGRS reference alone.
    void classic_answers(bool has_h, std::vector<std::string>& answers) const {
        answers.clear();
        switch (kind_) {
        case Kind::Geographic:
            if (form_ == AngleForm::Packed) {
                answers.push_back(classic_typed_packed(lat_text_));
                answers.push_back(classic_typed_packed(lon_text_));
            } else {
                answers.push_back(classic_packed(taken_.c1));
                answers.push_back(classic_packed(taken_.c2));
            }
            break;
        case Kind::Grid:  // East, North
            answers.push_back(classic_metres(taken_.c1));
            answers.push_back(classic_metres(taken_.c2));
            break;
        case Kind::Cadastral:  // Y, X
            answers.push_back(classic_metres(taken_.c2));
            answers.push_back(classic_metres(taken_.c1));
            break;
        case Kind::Mgrs: answers.push_back(classic_reference(ref_text_)); return;
        }
        answers.push_back(has_h ? classic_metres(taken_.h) : std::string());
    }

private:
    bool comma_ok() const { return delimiter_ != Delimiter::Comma; }
    const ConvertOptions& o_;
    SystemId from_;
    Kind kind_;
    AngleForm form_ = AngleForm::Decimal;
    Delimiter delimiter_ = Delimiter::Unknown;
    std::vector<SystemId> wanted_;
    bool defers_ = false, deferred_ = false;
    std::optional<FiniteBox> box_;
    Profile profile_;
    const TargetCorrections& corrections_;
    bool in_area_ = true;
    // What convert() took from the last usable row.
    Coordinates taken_;
    std::string_view lat_text_, lon_text_, ref_text_;
};

// The file -o names. A regular file (or none yet) is written whole or not at
// all: the rows go to a temporary file next to it, renamed over it at the
// end; the new file keeps the old one's permissions, and its owner and group
// where the process may set them. A symbolic link stays a link: the file it
// leads to is the one replaced. Anything else (a FIFO, a device, a terminal,
// /dev/stdout) is written directly, as a stream.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { discard(); }

    // The path of the file written, links followed (the file need not exist).
    static fs::path resolved(const std::string& path) {
        fs::path p(path);
        std::error_code ec;
        for (int hops = 0; hops < 40 && fs::is_symlink(p, ec); ++hops) {
            const fs::path to = fs::read_symlink(p, ec);
            if (ec) break;
            p = to.is_absolute() ? to : p.parent_path() / to;
        }
        return p;
    }

    void open(const std::string& path) {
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
        const fs::path target = resolved(path);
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
        const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
        if (fd < 0)
            throw FileError{"cannot create a file next to " + path + ": " + std::strerror(errno)};
        // Held until the end: a temporary file nobody holds is an orphan.
        ::flock(fd, LOCK_EX);
        temp_path_ = tmpl;
        std::snprintf(g_temp_path, sizeof g_temp_path, "%s", tmpl.c_str());
        remove_temp_files_on_signals();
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

    // Whether the rows go straight to the target.
    bool stream() const { return stream_; }

    // Ends the file; the reason when it failed (the temporary file is then
    // gone and the target as it was).
    std::string commit() {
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
        g_temp_path[0] = '\0';
        return {};
    }
    // Drops what was written (a stream keeps what it was given).
    void discard() {
        if (f) std::fclose(f);
        f = nullptr;
        if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
        temp_path_.clear();
        g_temp_path[0] = '\0';
    }

    std::FILE* f = nullptr;

private:
    // Temporary files of runs that ended without removing theirs (SIGKILL,
    // a power cut): named like ours, held by no process and older than a few
    // seconds (a run takes its lock as soon as it creates its file).
    static void remove_orphans(const fs::path& dir, const std::string& prefix) {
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

    std::string shown_, final_path_, temp_path_;
    bool stream_ = false;
};

// Whether `output` (links followed) is one of the four files --classic DIR
// writes, or the same file under another name.
bool classic_names_its_file(const std::string& dir, const std::string& output) {
    std::error_code ec;
    const fs::path out = OutputFile::resolved(output);
    const fs::path out_dir = fs::weakly_canonical(out.has_parent_path() ? out.parent_path() : ".", ec);
    const fs::path classic_dir = fs::weakly_canonical(dir, ec);
    for (const char* name : CLASSIC_OUTPUT_FILES) {
        if (out_dir == classic_dir && out.filename() == name) return true;
        std::error_code e2;
        if (fs::equivalent(out, fs::path(dir) / name, e2)) return true;
    }
    return false;
}

int convert_stream(const ConvertOptions& o, ConvertCounts* counts) {
    const SystemId from = system_named(o.from);
    std::vector<SystemId> targets;
    if (o.to.empty()) {
        for (std::size_t i = 0; i < systems().size(); ++i)
            targets.push_back(SystemId{static_cast<std::uint8_t>(i)});
    } else {
        for (const std::string& t : o.to) {
            if (trim(t).empty()) throw UsageError{"--to: an empty system name"};
            targets.push_back(system_named(t));
        }
        // A system named twice (gb-west, B, EPSG:3003) shows its columns once.
        targets = distinct_systems(targets);
    }
    if (o.format != "csv" && o.format != "geojson")
        throw UsageError{"unknown format \"" + o.format + "\" (csv or geojson)"};
    if (o.decimal_comma && o.format != "csv")
        throw UsageError{"--decimal-comma applies to CSV output only"};
    if (o.header && o.no_header) throw UsageError{"--header and --no-header exclude each other"};
    const Kind kind = info(from).kind;
    if (o.lonlat && kind != Kind::Geographic)
        throw UsageError{"--lonlat applies to geographic systems only"};
    if (o.angles != "decimal" && kind != Kind::Geographic)
        throw UsageError{"--angles applies to geographic systems only"};
    Layout layout = layout_of(o.columns, kind == Kind::Mgrs);
    if (layout.by_name && o.no_header) throw UsageError{"--columns by name needs a header row"};
    const Delimiter given = delimiter_named(o.delimiter);
    const bool classic_on = !o.classic.empty();
    const std::string profile_name = lower(o.profile);
    if (classic_on && profile_name == "exact")
        throw UsageError{"--classic writes the dialogue's files: it takes the classic profile"};
    const Profile profile =
        classic_on || profile_name == "classic" ? Profile::Classic : Profile::Exact;
    if (classic_on && info(from).letter == '\0')
        throw UsageError{"--classic needs a source the dialogue's menu offers; " +
                         std::string(info(from).key) + " has no menu letter (griv systems)"};
    if (classic_on && !o.output.empty() && classic_names_its_file(o.classic, o.output))
        throw UsageError{"-o " + o.output + " is one of the files --classic " + o.classic +
                         " writes"};

    const bool from_stdin = o.input.empty() || o.input == "-";
    const std::string label = from_stdin ? "-" : o.input;
    std::ifstream file;
    if (!from_stdin) {
        std::error_code ec;
        if (fs::is_directory(o.input, ec))
            throw FileError{"cannot read " + o.input + ": is a directory"};
        file.open(o.input, std::ios::binary);
        if (!file) throw FileError{"cannot open " + o.input + ": " + std::strerror(errno)};
    }
    std::istream& in = from_stdin ? std::cin : file;
    if (from_stdin) std::ios::sync_with_stdio(false);

    RowReader reader(in, given);
    // The GeoJSON geometry is the WGS84 position, whatever the columns.
    std::vector<SystemId> wanted = targets;
    if (o.format == "geojson") wanted.push_back(*find_system("wgs84"));
    TargetCorrections corrections;
    if (!o.fit.empty()) corrections.load_fit(o.fit, from, targets, profile);
    Converter conv(o, from, wanted, profile, corrections);
    Record rec;
    std::string error;
    bool have = reader.next(rec, error);
    if (have) conv.set_delimiter(reader.delimiter());
    bool header = o.header || layout.by_name;
    if (have && !o.header && !o.no_header && !layout.by_name)
        header = error.empty() && conv.looks_like_header(rec.fields, layout);
    const bool header_read = header && have;
    if (header_read) {
        for (Slot* s : {&layout.code, &layout.c1, &layout.c2, &layout.h}) resolve(*s, rec.fields);
        have = reader.next(rec, error);
    } else if (layout.by_name) {
        throw UsageError{"--columns by name needs a header row"};
    }

    ClassicFiles classic;  // removes its private folder on every early return
    if (classic_on) {
        remove_temp_files_on_signals();
        const std::string why = classic.open(o.classic, info(from).letter);
        if (!why.empty()) throw FileError{why};
    }

    OutputFile out_file;
    std::FILE* sink = stdout;
    if (!o.output.empty()) {
        out_file.open(o.output);
        sink = out_file.f;
    }
    // The rows are buffered in large blocks already: each block goes to the
    // file at once, and a failed write keeps its reason.
    std::setvbuf(sink, nullptr, _IONBF, 0);
    const bool to_regular_file = !o.output.empty() && !out_file.stream();
    const std::vector<Column> cols = columns_of(targets);
    std::optional<CsvFormat> csv;
    std::optional<GeoJsonFormat> json;
    const RowFormat* format = nullptr;
    if (o.format == "csv")
        format = &csv.emplace(cols, o.decimal_comma);
    else
        format = &json.emplace(cols, find_system("wgs84")->index);
    // With a second processor the rows are written on a thread of their own
    // (GRIV_THREADS=1 keeps one thread).
    const char* threads = std::getenv("GRIV_THREADS");
    const bool threaded =
        std::thread::hardware_concurrency() > 1 && !(threads && std::string_view(threads) == "1");
    RowOutput out(
        sink, *format,
        [&conv](const Coordinates& c, std::span<Result> r) { conv.convert_point(c, r); }, threaded,
        to_regular_file);
    std::vector<int> target_positions;
    for (SystemId t : targets) target_positions.push_back(t.index);
    out.count_outside(std::move(target_positions));
    out.begin();

    long converted = 0, rejected = 0, number = 0;
    std::uintmax_t size = 0;
    if (!from_stdin) {
        std::error_code ec;
        size = fs::file_size(o.input, ec);
        if (ec) size = 0;
    }
    Progress progress(!o.quiet && ::isatty(2), in, size);
    char numbered[32];
    std::vector<std::string> classic_answers;
    for (; have; have = reader.next(rec, error)) {
        ++number;
        std::optional<Rejection> bad;
        bool has_h = false;
        if (!error.empty())
            bad = Rejection{std::max(1, static_cast<int>(rec.fields.size())), error};
        else
            bad = conv.convert(rec.fields, layout, has_h, out.slot());
        std::string_view code;
        if (layout.code.index >= 0) {
            if (!bad) code = rec.fields[static_cast<std::size_t>(layout.code.index)];
        } else {
            const auto r = std::to_chars(numbered, numbered + sizeof numbered, number);
            code = std::string_view(numbered, static_cast<std::size_t>(r.ptr - numbered));
        }
        if (!bad && !conv.in_area()) {
            const std::string where = "outside the area of " + std::string(info(from).key);
            if (o.strict_area) {
                bad = Rejection{layout.c1.index + 1, where + " (--strict-area)"};
            } else {
                progress.clear();
                std::fprintf(stderr, "%s:%ld: %s\n", label.c_str(), rec.line, where.c_str());
            }
        }
        std::string code_line;
        if (!bad && classic_on) {
            code_line = classic_code(code);
            if (IS_EXIT(code_line))
                bad = Rejection{
                    layout.code.index + 1,
                    "code EXIT: the dialogue reads it as the end of the points (--classic)"};
        }
        progress.tick(number);
        if (bad) {
            ++rejected;
            // The rows before it reach the output before its message.
            progress.clear();
            out.flush();
            std::fprintf(stderr, "%s:%ld:%d: %s\n", label.c_str(), rec.line, bad->column,
                         bad->reason.c_str());
            if (o.strict) {
                std::fprintf(stderr,
                             "griv: stopped at the first rejected row (--strict): %ld converted, "
                             "%ld rejected\n",
                             converted, rejected);
                if (!o.output.empty())
                    out_file.discard();
                else
                    std::fflush(stdout);
                return 1;
            }
            continue;
        }
        if (conv.deferred())
            out.add(code, has_h, conv.point());
        else
            out.add(code, has_h);
        if (classic_on) {
            conv.classic_answers(has_h, classic_answers);
            classic.point(code_line, classic_answers);
        }
        ++converted;
    }
    progress.clear();
    out.end();
    const bool read_failed = in.bad();
    if (read_failed) {
        if (!o.output.empty()) out_file.discard();
        throw FileError{"cannot read " + label};
    }
    if (out.failed() || std::fflush(sink) != 0) {
        const int err = out.failed() ? out.error() : errno;
        if (!o.output.empty()) out_file.discard();
        throw FileError{"cannot write " +
                        (o.output.empty() ? std::string("standard output") : o.output) +
                        (err != 0 ? std::string(": ") + std::strerror(err) : std::string())};
    }
    if (classic_on) {
        const std::string why = classic.finish();
        if (!why.empty()) {
            if (!o.output.empty()) out_file.discard();
            throw FileError{why};
        }
    }
    if (!o.output.empty()) {
        const std::string why = out_file.commit();
        if (!why.empty()) throw FileError{why};
    }
    if (classic_on) {
        const std::string why = classic.install();
        if (!why.empty()) throw FileError{why};
    }
    const long outside = out.outside();
    if (outside > 0)
        std::fprintf(stderr,
                     "griv: %ld rows converted, %ld rejected; %ld target values outside their "
                     "system's area\n",
                     converted, rejected, outside);
    else
        std::fprintf(stderr, "griv: %ld rows converted, %ld rejected\n", converted, rejected);
    if (counts) *counts = {header_read, converted, rejected};
    return rejected > 0 ? 1 : 0;
}

}  // namespace

int run_convert(const ConvertOptions& options, ConvertCounts* counts) {
    return run_reporting_errors("convert", [&] { return convert_stream(options, counts); });
}

}  // namespace griv::cli
