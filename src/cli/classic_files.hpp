// --classic DIR of griv convert: the dialogue's four files for the converted
// points, made by the program's own batch run.
//
// While the rows are converted, the answers the dialogue would take for them
// (menu letter, then code and numbers per point, "EXIT" and an empty line)
// go to a GRIV.INP in a private folder DIR/.griv-classic-XXXXXX. At the end
// the program runs itself there with no argument (a batch run); when that run
// ends well its GRIV.TXT, GRIV.CSV, GRIV.DXF and GRIV.LOG are renamed into
// DIR, replacing older ones, and the private folder is removed. DIR's own
// GRIV.INP, if any, is neither read nor changed. A run stopped before the
// batch ended well (--strict, a failed batch, a signal) changes none of DIR's
// files and leaves no private folder.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace griv::cli {

// The files --classic DIR writes in DIR.
inline constexpr const char* CLASSIC_OUTPUT_FILES[] = {"GRIV.TXT", "GRIV.CSV", "GRIV.DXF",
                                                       "GRIV.LOG"};

// The answer forms (each within the dialogue's 16-character number field,
// five decimals, so that GRIV.LOG replays them to the same bytes).
// Metres: "%.5f", exponent form when wider than 16 characters.
std::string classic_metres(double v);
// Decimal degrees as the packed sexagesimal sGGPPSS.SSSSS, seconds rounded to
// five decimals with the carries into minutes and degrees.
std::string classic_packed(double degrees);
// A packed angle as typed: trimmed, a decimal comma made a point, a point
// added when there is none (the dialogue reads digits without a point as
// having five implied decimals), cut to 16 characters.
std::string classic_typed_packed(std::string_view field);
// The 13-character reference the dialogue reads: blanks dropped, upper case,
// 4 + 4 digits (a 1 m reference cut to 10 m, fewer digits padded with zeros).
// The reference must already be known usable.
std::string classic_reference(std::string_view ref);
// The code line as the dialogue keeps it: line ends made blanks, first 64
// characters.
std::string classic_code(std::string_view code);
// Whether the dialogue reads that code line as the end of the point list.
bool classic_code_is_exit(std::string_view code_line);

class ClassicFiles {
public:
    ClassicFiles() = default;
    ClassicFiles(const ClassicFiles&) = delete;
    ClassicFiles& operator=(const ClassicFiles&) = delete;
    ~ClassicFiles() { discard(); }

    // Creates DIR when missing (its parent must exist), the private folder and
    // its GRIV.INP opening with the menu letter. Returns an error text, empty
    // on success.
    std::string open(const std::string& dir, char letter);
    // One answer line.
    void line(std::string_view text);
    // Closes the answers, runs the batch. Returns an error text, empty when the
    // batch run ended with status 0; its standard error goes to ours, each line
    // after "griv: --classic: ".
    std::string run();
    // Renames the four files into DIR and removes the private folder.
    std::string install();
    // Removes the private folder (and DIR when this run created it and it is
    // empty).
    void discard();

private:
    std::string dir_, work_;
    std::FILE* answers_ = nullptr;
    bool created_dir_ = false;
    bool write_failed_ = false;
};

// For a signal handler: ends a running batch and removes the private folder.
// Async-signal-safe.
void classic_files_signal_cleanup();

}  // namespace griv::cli
