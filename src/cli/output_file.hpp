// The file -o names. A regular file (or none yet) is written whole or not at
// all: the rows go to a temporary file next to it, renamed over it at the
// end; the new file keeps the old one's permissions, and its owner and group
// where the process may set them. A symbolic link stays a link: the file it
// leads to is the one replaced. Anything else (a FIFO, a device, a terminal,
// /dev/stdout) is written directly, as a stream.
//
// A run ended by SIGINT, SIGTERM, SIGHUP or SIGPIPE removes its temporary
// file before it ends by that signal (signal_cleanup.hpp).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "cli/signal_cleanup.hpp"

namespace griv::cli {

// The path of a file, symbolic links followed (the file need not exist).
std::filesystem::path resolved_path(const std::string& path);

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { discard(); }

    // Opens the file, or the temporary file next to it; throws FileError.
    void open(const std::string& path);
    // Whether the rows go straight to the target.
    bool stream() const { return stream_; }
    // Ends the file; the reason when it failed (the temporary file is then
    // gone and the target as it was).
    std::string commit();
    // Drops what was written (a stream keeps what it was given).
    void discard();

    std::FILE* f = nullptr;

private:
    std::string shown_, final_path_, temp_path_;
    RemovedOnSignal temp_held_;
    bool stream_ = false;
};

}  // namespace griv::cli
