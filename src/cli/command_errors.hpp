// How a command of the command line ends on an error it throws: one line on
// standard error and exit status 2.
#pragma once

#include <cstdio>
#include <string>

#include "griv/griv.hpp"
#include "intake/table.hpp"
#include "output/output_file.hpp"

namespace griv::cli {

// A mistake in the command line: its message ends with a pointer to --help.
struct UsageError {
    std::string message;
};

// A file that cannot be read or written: its message says which and why.
struct FileError {
    std::string message;
};

// The system a command-line argument names (key, alias, EPSG:nnnn or menu
// letter); an unknown name is a usage error naming the nearest keys.
inline SystemId system_named(const std::string& name) {
    try {
        return system_of(name);
    } catch (const UnknownSystem& e) {
        throw UsageError{std::string(e.reason())};
    }
}

// body's exit status; a UsageError, FileError or griv::Error thrown by it
// printed as one line (the usage hint naming `command`) and status 2.
template <class Body>
int run_reporting_errors(const char* command, Body body) {
    try {
        return body();
    } catch (const UsageError& e) {
        std::fprintf(stderr, "griv: %s; try 'griv %s --help'\n", e.message.c_str(), command);
    } catch (const intake::ColumnsError& e) {
        std::fprintf(stderr, "griv: %s; try 'griv %s --help'\n", std::string(e.reason()).c_str(),
                     command);
    } catch (const FileError& e) {
        std::fprintf(stderr, "griv: %s\n", e.message.c_str());
    } catch (const output::WriteError& e) {
        std::fprintf(stderr, "griv: %s\n", e.message.c_str());
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    return 2;
}

}  // namespace griv::cli
