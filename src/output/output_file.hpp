// Every file griv writes goes through an OutputFile: the point lists of -o,
// each GIS file GDAL writes, griv fit's JSON, residuals and picture, the four
// files of --classic DIR. Its promise:
//
// - The target is replaced as a whole or left exactly as it was. The new
//   content is written beside it (a temporary file, or a private folder for
//   files GDAL writes and for sets of files), checked to its end (every
//   write, the close, fsync) and renamed over it. A set of files (a
//   Shapefile's .shp, .shx, .dbf, .prj; --classic's four files) is swapped as
//   one unit: the older files are moved aside first, the new ones renamed in,
//   then the older ones removed; if any step fails the older files are put
//   back, and signals wait until the swap is done.
// - A symbolic link stays a link: the file it leads to is the one replaced.
// - A device, a FIFO or standard output is written in place: a stream of
//   rows straight into it; a file GDAL writes is made in a private folder of
//   $TMPDIR (or /tmp) and copied into it once closed, so that GDAL never has
//   to seek in it. A set of several files cannot go to a stream: refused.
// - The target's mode, and its owner and group where the process may set
//   them, are kept; a file the user may not write is not replaced (the run
//   stops with "Permission denied", as writing into it would).
// - A signal (SIGINT, SIGTERM, SIGHUP, SIGPIPE) or an error at any point
//   leaves no temporary file or folder behind (signal_cleanup.hpp); those of
//   earlier runs ended by SIGKILL or a power cut (".NAME.griv-XXXXXX" beside
//   the target, held by no process, older than ten seconds) are removed by
//   the next run that writes there.
//
// Failures read "cannot write FILE: reason" (FILE as the user named it).
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "output/signal_cleanup.hpp"
#include "output/staging.hpp"

namespace griv::output {

// A file that cannot be written: the message says which and why.
struct WriteError {
    std::string message;
};

// The path of a file, symbolic links followed (the file need not exist).
std::filesystem::path resolved_path(const std::string& path);

class OutputFile final : public Staging {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() override { discard(); }

    // A file written through `f`: a temporary file next to the target, or
    // the target itself when it is a stream. Throws WriteError.
    void open(const std::string& path);
    // A file or set of files made by a writer in path()'s folder (GDAL): a
    // private folder next to the target, or in $TMPDIR for a stream. Throws
    // WriteError.
    void open_staged(const std::string& path);
    // Several files written in the folder `dir` (which must exist), each by
    // its name in the private folder dir/PREFIXXXXXXX. Throws WriteError.
    void open_folder(const std::string& dir, const std::string& prefix);

    // Whether the target is a stream (device, FIFO, standard output).
    bool stream() const override { return stream_; }
    // The staged file (open_staged) or the private folder (open_folder).
    std::string path() const override { return staged_; }

    // Ends the file of open(): flushed, closed, fsync'ed and renamed into
    // place. The reason when it failed (the target is then as it was).
    std::string commit();
    // Ends the staged files of open_staged() or open_folder() (staging.hpp).
    std::string commit(const std::vector<std::string>& also_replaced) override;
    // Drops what was written (a stream keeps what it was given).
    void discard();

    std::FILE* f = nullptr;

private:
    std::string fail(const std::string& shown, int err);
    std::string copy_into_stream();
    std::string swap_set(const std::vector<std::string>& also_replaced);

    std::string shown_;       // the target as the user named it
    std::string final_path_;  // the target, links followed
    std::string temp_path_;   // open(): the temporary file
    std::string folder_;      // open_staged(), open_folder(): the private folder
    std::string staged_;
    int folder_fd_ = -1;      // the folder, locked while the run holds it
    RemovedOnSignal temp_held_;
    bool stream_ = false;
    bool exists_ = false;     // the target existed: its mode and owner are kept
    mode_t mode_ = 0;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

}  // namespace griv::output
