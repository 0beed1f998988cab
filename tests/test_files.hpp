// Files for tests: a scratch folder removed with its contents, whole-file
// reading and writing, the output of a shell command.
#pragma once

#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace griv_test {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes. When it cannot be made the constructor
// throws, which fails the test there: a test never goes on with an empty
// path, writing into the working folder.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string t = (std::filesystem::temp_directory_path() / "griv_test_XXXXXX").string();
        if (mkdtemp(t.data()) == nullptr)
            throw std::runtime_error("cannot make a scratch folder " + t + ": " +
                                     std::strerror(errno));
        path = t;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
};

// The bytes of a file; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void spit(const std::filesystem::path& p, const std::string& content) {
    std::ofstream(p, std::ios::binary) << content;
}

// Standard output of a shell command, whatever its exit status; `status`
// (when given) gets what pclose returns, -1 when it could not run.
inline std::string command_output(const std::string& cmd, int* status = nullptr) {
    std::string out;
    int st = -1;
    if (FILE* f = popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (std::size_t k; (k = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, k);
        st = pclose(f);
    }
    if (status != nullptr) *status = st;
    return out;
}

// Standard output of a shell command; false when it could not run or failed.
inline bool run_command(const std::string& cmd, std::string& out) {
    int status = -1;
    out = command_output(cmd, &status);
    return status == 0;
}

// The whitespace-separated numbers of each line of a text (the output of
// PROJ's cct and cs2cs), one vector a line, as many as the line holds.
inline std::vector<std::vector<double>> number_rows(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream s(text);
    std::string line;
    while (std::getline(s, line)) {
        std::istringstream l(line);
        std::vector<double> r;
        for (double v; l >> v;) r.push_back(v);
        rows.push_back(r);
    }
    return rows;
}

}  // namespace griv_test
