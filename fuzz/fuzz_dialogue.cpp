// Any byte stream as GRIV.INP: the whole program runs in-process in a private
// directory, ends with status 0, and leaves files that keep their shape: the
// CSV header of 647 characters and rows of 596 (or a quoted code that still
// splits into 47 fields), the drawing between its opening section and its
// trailer with every POINT followed by its TEXT. GRIV.LOG, replayed as
// GRIV.INP, writes the same GRIV.LOG again.
//
// An input holding a carriage return is not replayed: a record whose last
// echoed character is a carriage return loses it on the way back, as every
// answer line loses one trailing carriage return. A line-based log cannot
// carry that.
//
// Run it with -close_fd_mask=2: a bad grid reference writes its message on
// standard error at every execution.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/griv.hpp"
#include "report/csv.hpp"
#include "report/dxf.hpp"

namespace {

constexpr std::size_t HEADER_WIDTH = 647, ROW_WIDTH = 596, CSV_FIELDS = 47;
constexpr const char* FILES[] = {"GRIV.INP", "GRIV.TXT", "GRIV.CSV", "GRIV.DXF", "GRIV.LOG"};

// The program runs in a private directory; libFuzzer's own relative paths
// (corpus, artifacts) stay with the directory it was started in.
std::string work_dir;
int home_dir = -1;

std::string in_work(const char* name) { return work_dir + "/" + name; }

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

std::string slurp(const char* name) {
    std::ifstream in(in_work(name), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void spit(const char* name, std::string_view content) {
    std::ofstream(in_work(name), std::ios::binary | std::ios::trunc)
        .write(content.data(), content.size());
}

void remove_work_dir() {
    for (const char* f : FILES) ::unlink(in_work(f).c_str());
    ::rmdir(work_dir.c_str());
}

// The program with `inp` as its GRIV.INP and its console thrown away.
int run(std::string_view inp) {
    spit("GRIV.INP", inp);
    std::fflush(stdout);
    const int saved = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::close(null);
    if (::chdir(work_dir.c_str()) != 0) broken("cannot enter the work directory");
    const int status = griv::GRIV();
    if (::fchdir(home_dir) != 0) broken("cannot return to the start directory");
    ::dup2(saved, 1);
    ::close(saved);
    return status;
}

std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        if (nl == std::string_view::npos) broken("a file that does not end with a line feed");
        lines.push_back(text.substr(0, nl));
        text.remove_prefix(nl + 1);
    }
    return lines;
}

// Fields of a CSV record, quoted fields with doubled marks read as one.
std::size_t csv_fields(std::string_view row) {
    std::size_t fields = 1;
    bool quoted = false;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        if (c == '"') {
            if (quoted && i + 1 < row.size() && row[i + 1] == '"')
                ++i;
            else
                quoted = !quoted;
        } else if (c == ',' && !quoted) {
            ++fields;
        }
    }
    if (quoted) broken("a CSV row with an open quote");
    return fields;
}

void check_csv(const std::string& csv) {
    const std::vector<std::string_view> rows = lines_of(csv);
    if (rows.empty() || rows[0] != griv::CSV_HEADER || rows[0].size() != HEADER_WIDTH)
        broken("CSV header");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::string_view row = rows[i];
        if (row.size() == ROW_WIDTH && row[0] != '"') continue;
        if (row[0] != '"' || csv_fields(row) != CSV_FIELDS) broken("CSV row");
    }
}

// The entities are read as pairs of group code and value, so that a label
// that reads "0" or "POINT" is only a value.
void check_dxf(const std::string& dxf) {
    const std::string_view opening = griv::DXF_OPENING, trailer = griv::DXF_TRAILER;
    if (dxf.size() < opening.size() + trailer.size() ||
        dxf.compare(0, opening.size(), opening) != 0 ||
        dxf.compare(dxf.size() - trailer.size(), trailer.size(), trailer) != 0) {
        broken("DXF opening or trailer");
    }
    const std::string_view body =
        std::string_view(dxf).substr(opening.size(), dxf.size() - opening.size() - trailer.size());
    const std::vector<std::string_view> lines = lines_of(body);
    if (lines.size() % 2 != 0) broken("DXF group without value");
    std::string_view expected = "POINT";
    for (std::size_t i = 0; i < lines.size(); i += 2) {
        if (lines[i] != "0") continue;
        if (lines[i + 1] != expected) broken("DXF POINT without its TEXT");
        expected = expected == "POINT" ? "TEXT" : "POINT";
    }
    if (expected != "POINT") broken("DXF POINT without its TEXT at the end");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/griv_fuzz_XXXXXX";
    home_dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (::mkdtemp(tmpl.data()) == nullptr || home_dir < 0) {
        std::perror("griv fuzz directory");
        std::exit(1);
    }
    work_dir = tmpl;
    std::atexit(remove_work_dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view inp(reinterpret_cast<const char*>(data), size);
    if (run(inp) != 0) broken("exit status");
    check_csv(slurp("GRIV.CSV"));
    check_dxf(slurp("GRIV.DXF"));
    if (inp.find('\r') != std::string_view::npos) return 0;

    const std::string log = slurp("GRIV.LOG");
    if (run(log) != 0) broken("exit status of the replay");
    if (slurp("GRIV.LOG") != log) broken("the replayed log differs");
    check_csv(slurp("GRIV.CSV"));
    check_dxf(slurp("GRIV.DXF"));
    return 0;
}
