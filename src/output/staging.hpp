// The part of an OutputFile (output_file.hpp) a writer in another shared
// object sees: GDAL's module writes its files in the folder path() names and
// calls commit(). Every call goes to the program's own OutputFile, so that
// one table of files to remove on a signal serves the whole process. No
// exception crosses it: failures are returned as text.
#pragma once

#include <string>
#include <vector>

namespace griv::output {

class Staging {
public:
    virtual ~Staging() = default;  // what is not committed is removed
    // Where the writer makes its file: a private folder, the target's own
    // file name in it. Sibling files (a Shapefile's .shx, .dbf, .prj) go
    // beside it, in the same folder.
    virtual std::string path() const = 0;
    // Whether the target is a stream (a device, a FIFO, standard output): the
    // one staged file is then copied into it at the commit.
    virtual bool stream() const = 0;
    // Puts everything in the folder in place as one unit, replacing the
    // files of the same names, and removes the files `also_replaced` names
    // (siblings of an older set that the new one lacks). Empty on success;
    // else "cannot write FILE: reason", with every older file as it was.
    virtual std::string commit(const std::vector<std::string>& also_replaced) = 0;
};

}  // namespace griv::output
