// --classic DIR of griv convert: the dialogue's four files for the converted
// points, the bytes a batch run of the same points writes.
//
// Each converted row is handed over as the answers the dialogue would take
// for it (menu letter, then code and numbers per point, "EXIT" and an empty
// line at the end). They are read here, in this process, by the dialogue's
// own prompt routines (GCODE, GCOOR, GCUTMUNICA) from memory, so the values
// are the ones a batch run reads back from its answer file; each point is
// converted by CONVERT_INPUT and goes to the dialogue's four writers, and each
// answer to the log in its echoed form. The files are written in a private
// folder DIR/.griv-classic-XXXXXX; at the end GRIV.TXT, GRIV.CSV, GRIV.DXF and
// GRIV.LOG replace older ones in DIR as one set (output/output_file.hpp), and
// the private folder is removed. DIR's own GRIV.INP, if any, is neither read nor changed. A run
// stopped before its end (--strict, a failed write, a signal) changes none of
// DIR's files and leaves no private folder.
#pragma once

#include <array>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "output/output_file.hpp"
#include "output/signal_cleanup.hpp"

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

class ClassicFiles {
public:
    ClassicFiles();
    ClassicFiles(const ClassicFiles&) = delete;
    ClassicFiles& operator=(const ClassicFiles&) = delete;
    ~ClassicFiles();

    // Creates DIR when missing (its parent must exist), the private folder and
    // the four files, and takes the menu letter as the dialogue does. Returns
    // an error text, empty on success.
    std::string open(const std::string& dir, char letter);
    // One point as the dialogue reads it: its code line (classic_code), then
    // its answers in the order the dialogue asks them, each in one of the
    // forms above (an empty height answer for none).
    void point(std::string_view code_line, std::span<const std::string> answers);
    // The end of the point list and of the menu; the files completed and
    // closed. Returns an error text, empty on success.
    std::string finish();
    // Puts the four files in DIR as one set and removes the private folder.
    std::string install();
    // Removes the private folder (and DIR when this run created it and it is
    // empty).
    void discard();

private:
    class Dialogue;
    std::string dir_, work_;
    bool created_dir_ = false;
    std::unique_ptr<Dialogue> dialogue_;
    output::OutputFile staged_;  // the private folder, its files
    // Removed when a signal ends the run: DIR when this run created it.
    output::RemovedOnSignal created_held_;
};

}  // namespace griv::cli
