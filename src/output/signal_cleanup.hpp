// What a run of griv convert leaves behind when SIGINT, SIGTERM, SIGHUP or
// SIGPIPE ends it: nothing. The files and folders a run is still writing
// (the temporary file of -o, the private folder of --classic and the files in
// it, the folder a GIS file is staged in) are each held by a RemovedOnSignal
// while they exist; the handler, async-signal-safe (plain system calls),
// removes the files, then the folders (the last set first), and ends the
// program by the same signal. A signal that whoever
// started us ignores (SIGHUP under nohup, SIGINT in a background job) stays
// ignored.
#pragma once

#include <signal.h>

#include <string>

namespace griv::output {

// The signals the handler serves are blocked while one lives, on the calling
// thread: a file or folder made and held inside one is never left behind by
// a signal that comes between the two. A signal that came meanwhile is
// served when it ends.
class SignalsDeferred {
public:
    SignalsDeferred();
    ~SignalsDeferred();
    SignalsDeferred(const SignalsDeferred&) = delete;
    SignalsDeferred& operator=(const SignalsDeferred&) = delete;

private:
    sigset_t before_;
};

class RemovedOnSignal {
public:
    // A Folder is removed only when empty; a Tree with everything in it
    // (files, and folders two levels down: what GDAL's writers make).
    enum class Kind { File, Folder, Tree };

    RemovedOnSignal() = default;
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;
    ~RemovedOnSignal() { forget(); }

    // From now on `path` is removed when a signal ends the run; the handlers
    // are put in place at the first call. False when the table is full or
    // the path too long (it is then left behind by a signal, as by SIGKILL).
    bool hold(const std::string& path, Kind kind);
    // No longer removed on a signal (done with, or renamed into place).
    void forget();

private:
    int slot_ = -1;
};

}  // namespace griv::output
