#include "app/griv.hpp"
#include "cli/cli.hpp"

// No argument: the dialogue. Any argument: the command line.
int main(int argc, char** argv) { return argc <= 1 ? griv::GRIV() : griv::cli::run(argc, argv); }
