#include "cli/classic_files.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "chains/catalogue.hpp"
#include "chains/point_result.hpp"
#include "chains/run_case.hpp"
#include "console/console.hpp"
#include "input/gcutmunica.hpp"
#include "grid/mgrs_decoder.hpp"
#include "input/numeric_field.hpp"
#include "input/point_input.hpp"
#include "report/csv_writer.hpp"
#include "report/dxf_writer.hpp"
#include "report/log_writer.hpp"
#include "report/report_writer.hpp"
#include "report/stampa.hpp"
#include "text/ascii.hpp"

namespace griv::cli {
namespace {

namespace fs = std::filesystem;

// printf's text whatever its length ("%.5f" of 1e308 takes 315 characters).
std::string format(const char* fmt, auto... args) {
    char buf[64];
    const int n = std::snprintf(buf, sizeof buf, fmt, args...);
    if (n <= 0) return {};
    const auto size = static_cast<std::size_t>(n);
    if (size < sizeof buf) return std::string(buf, size);
    std::string s(size + 1, '\0');
    std::snprintf(s.data(), s.size(), fmt, args...);
    s.resize(size);
    return s;
}

// "-0.00000" reads back as a negative zero: written without its sign.
void drop_negative_zero(std::string& s) {
    if (s.empty() || s[0] != '-') return;
    for (std::size_t i = 1; i < s.size(); ++i)
        if (s[i] != '0' && s[i] != '.') return;
    s.erase(0, 1);
}

}  // namespace

std::string classic_metres(double v) {
    std::string s = format("%.5f", v);
    drop_negative_zero(s);
    for (int digits = 10; s.size() > NUMBER_FIELD && digits >= 0; --digits)
        s = format("%.*E", digits, v);
    return s;
}

std::string classic_packed(double degrees) {
    // Hundred-thousandths of a second.
    const long long t = std::llround(std::fabs(degrees) * 3600.0 * 1e5);
    const long long d = t / 360000000LL, m = t / 6000000LL % 60, s = t % 6000000LL;
    const long long whole = d * 10000 + m * 100 + s / 100000;
    return format("%s%lld.%05lld", degrees < 0 && t != 0 ? "-" : "", whole, s % 100000);
}

std::string classic_typed_packed(std::string_view field) {
    std::string s(ascii::trim(field));
    if (const std::size_t comma = s.find(',');
        comma != std::string::npos && s.find('.') == std::string::npos)
        s[comma] = '.';
    if (s.find('.') == std::string::npos) s += '.';
    if (s.size() > NUMBER_FIELD) s.resize(NUMBER_FIELD);
    return s;
}

std::string classic_reference(std::string_view ref) { return mgrs_normalised(ref, 4); }

std::string classic_code(std::string_view code) {
    std::string s(code.substr(0, CODE_WIDTH));
    for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
    return s;
}

namespace {

// An output file of the private folder, buffered; the first failure kept.
class FileOut final : public Sink {
public:
    FileOut() = default;
    FileOut(const FileOut&) = delete;
    FileOut& operator=(const FileOut&) = delete;
    ~FileOut() {
        if (f_) std::fclose(f_);
    }
    // errno when the file cannot be created, else 0.
    int create(const fs::path& path) {
        path_ = path.string();
        f_ = std::fopen(path_.c_str(), "wb");
        if (!f_) return errno;
        std::setvbuf(f_, nullptr, _IOFBF, std::size_t{1} << 16);
        return 0;
    }
    bool on() const override { return true; }
    void put(std::string_view text) override {
        if (text.empty() || !f_) return;
        if (std::fwrite(text.data(), 1, text.size(), f_) != text.size() && error_ == 0)
            error_ = errno != 0 ? errno : EIO;
    }
    // Closes the file: an error text, empty when every write went well.
    std::string close() {
        if (f_ && std::fclose(f_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
        f_ = nullptr;
        return error_ == 0 ? std::string() : "cannot write " + path_ + ": " + std::strerror(error_);
    }

private:
    std::FILE* f_ = nullptr;
    std::string path_;
    int error_ = 0;
};

// The console of a batch run: off.
class NoConsole final : public Sink {
public:
    bool on() const override { return false; }
    void put(std::string_view) override {}
};

}  // namespace

// The dialogue's writers as a batch run sets them up (console off, the print
// selection as it starts), and the answers of one point served from memory
// to the dialogue's prompt routines, each echoed as the batch run echoes it.
class ClassicFiles::Dialogue final : public Console {
public:
    explicit Dialogue(char letter)
        : letter_(letter), mgrs_(INPUT_CASE(letter)->kind == Kind::Mgrs) {
        in_.letter = letter;
    }

    // Creates the four files in `work`, as the dialogue's start-up does, then
    // the writers' opening records and the menu letter.
    std::string begin(const fs::path& work) {
        for (auto [file, name] : {std::pair{&txt_, "GRIV.TXT"}, std::pair{&dxf_, "GRIV.DXF"},
                                  std::pair{&csv_, "GRIV.CSV"}, std::pair{&log_, "GRIV.LOG"}})
            if (const int err = file->create(work / name); err != 0)
                return "cannot write " + (work / name).string() + ": " + std::strerror(err);
        for (PointWriter* w : writers_) w->begin();
        echo(std::string_view(&letter_, 1));
        return {};
    }

    // One point as RUN_CASE takes it: code, then coordinates or reference.
    void point(std::string_view code_line, std::span<const std::string> answers) {
        code_ = std::string(code_line);
        answers_ = answers;
        next_ = 0;
        code_pending_ = true;
        GCODE(*this, in_.CODICE);
        in_.ref.clear();
        if (mgrs_) {
            double lon = 0, lat = 0, h = 0;
            if (GCUTMUNICA(*this, lon, lat, h, in_.ref) != RefRead::Ok) return;
            in_.COORD1 = lat;
            in_.COORD2 = lon;
            in_.QUOTA = h;
        } else if (GCOOR(*this, letter_, in_.COORD1, in_.COORD2, in_.QUOTA) == CoordRead::End) {
            return;
        }
        STAMPA(writers_, CONVERT_INPUT(in_));
    }

    // "EXIT" ends the points, an empty answer the menu; the files are then
    // closed in the order the dialogue closes them.
    std::string finish() {
        code_ = "EXIT";
        answers_ = {};
        code_pending_ = true;
        GCODE(*this, in_.CODICE);
        echo(" ");
        std::string why = txt_.close();
        for (FileOut* f : {&csv_}) {
            std::string w = f->close();
            if (why.empty()) why = std::move(w);
        }
        for (PointWriter* w : writers_) w->end();
        for (FileOut* f : {&dxf_, &log_}) {
            std::string w = f->close();
            if (why.empty()) why = std::move(w);
        }
        return why;
    }

    // Console: the code first, then the answers in turn.
    void say(std::string_view) override {}
    bool read_raw(std::size_t width, std::string& line) override {
        if (code_pending_) {
            code_pending_ = false;
            line.assign(code_, 0, width);
            return true;
        }
        if (next_ == answers_.size()) return false;
        line.assign(answers_[next_++], 0, width);
        return true;
    }
    bool read_text(std::size_t width, std::string& text) override {
        if (!read_raw(width, text)) return false;
        text.resize(width, ' ');
        echo(text);
        return true;
    }
    Answer read_number(double& v) override {
        v = 0;
        if (!read_raw(NUMBER_FIELD, field_)) return Answer::End;
        if (PARSE_NUMBER(field_, v)) {
            char text[NUMBER_FIELD];
            PUT_ECHO_NUMBER(text, v);
            echo(std::string_view(text, NUMBER_FIELD));
            return Answer::Ok;
        }
        // Not reached with the forms above; as the batch run: zeros, the
        // field echoed as typed.
        v = 0;
        const std::size_t last = field_.find_last_not_of(' ');
        field_.resize(last == std::string::npos ? 0 : last + 1);
        echo(field_);
        error_line("\"" + field_ + "\" is not a number: the point's coordinates are taken as 0");
        return Answer::Unreadable;
    }
    void echo(std::string_view record) override {
        for (PointWriter* w : writers_) w->answer(record);
    }
    void error_line(std::string_view line) override {
        std::fprintf(stderr, "griv: --classic: %.*s\n", static_cast<int>(line.size()), line.data());
    }

private:
    const char letter_;
    const bool mgrs_;
    PointInput in_;  // its strings' memory reused point after point
    std::string code_, field_;
    std::span<const std::string> answers_;
    std::size_t next_ = 0;
    bool code_pending_ = false;

    FileOut txt_, csv_, dxf_, log_;
    NoConsole console_;
    const PrintSelection selection_{};
    CsvWriter csv_writer_{csv_};
    ReportWriter report_writer_{console_, txt_, selection_};
    DxfWriter dxf_writer_{dxf_};
    LogWriter log_writer_{log_};
    // In the dialogue's order (see RunState::WRITERS).
    const std::array<PointWriter*, 4> writers_{&csv_writer_, &report_writer_, &dxf_writer_,
                                               &log_writer_};
};

ClassicFiles::ClassicFiles() = default;

ClassicFiles::~ClassicFiles() { discard(); }

std::string ClassicFiles::open(const std::string& dir, char letter) {
    dir_ = dir;
    std::error_code ec;
    const output::SignalsDeferred deferred;  // each folder made and held for removal at once
    if (!fs::exists(dir, ec)) {
        if (::mkdir(dir.c_str(), 0777) != 0)
            return "cannot create " + dir + ": " + std::strerror(errno);
        created_dir_ = true;
        created_held_.hold(dir, output::RemovedOnSignal::Kind::Folder);
    } else if (!fs::is_directory(dir, ec)) {
        return "--classic " + dir + ": not a directory";
    }
    try {
        staged_.open_folder(dir, ".griv-classic-");
    } catch (const output::WriteError& e) {
        return e.message;
    }
    work_ = staged_.path();
    dialogue_ = std::make_unique<Dialogue>(letter);
    return dialogue_->begin(work_);
}

void ClassicFiles::point(std::string_view code_line, std::span<const std::string> answers) {
    dialogue_->point(code_line, answers);
}

std::string ClassicFiles::finish() {
    std::string why = dialogue_->finish();
    dialogue_.reset();
    return why;
}

std::string ClassicFiles::install() {
    const std::string why = staged_.commit(std::vector<std::string>{});
    if (why.empty()) created_dir_ = false;
    discard();
    return why;
}

void ClassicFiles::discard() {
    dialogue_.reset();
    staged_.discard();
    work_.clear();
    std::error_code ec;
    if (created_dir_) fs::remove(dir_, ec);  // only when still empty
    created_dir_ = false;
    created_held_.forget();
}

}  // namespace griv::cli
