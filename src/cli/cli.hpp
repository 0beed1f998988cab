// The command line: griv convert, griv systems, --help, --version.
#pragma once

namespace griv::cli {

// Runs the command line (argc > 1); returns the exit status: 0 success,
// 1 rows rejected, 2 usage or file error.
int run(int argc, char** argv);

}  // namespace griv::cli
