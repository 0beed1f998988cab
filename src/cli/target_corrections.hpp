// What griv convert adds to the library's conversion of a row: a fitted
// correction of one target system (--fit FIT.json) and an NTv2 grid in place
// of the seven-parameter shift between its two datums (--grid FILE.gsb). The
// work is here; the converting loop calls convert() in place of
// convert_some() and reports warning() for the row.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "griv/griv.hpp"

namespace griv::cli {

class TargetCorrections {
public:
    TargetCorrections();
    ~TargetCorrections();
    TargetCorrections(TargetCorrections&&) noexcept;
    TargetCorrections& operator=(TargetCorrections&&) noexcept;

    // Reads a fit written by griv fit -o. Throws Error when the file is
    // unusable, when `from` is not the fit's source, when the fit's target is
    // not among `targets`, or with the classic profile (a fit corrects the
    // exact one).
    void load_fit(const std::string& path, SystemId from, std::span<const SystemId> targets,
                  Profile profile);

    // Reads an NTv2 grid (--grid): the conversions from `from` to the targets
    // on the other datum of its pair go through it. `datums` is --grid-datums
    // ("FROM,TO", systems or datums; empty: the file's header); `fallback`
    // (--grid-fallback) converts a point outside the grid with the
    // seven-parameter shift, with a warning, instead of rejecting it. Does
    // nothing when `path`, `datums` and `fallback` are all empty. Throws
    // UsageError or FileError (command_errors.hpp), or Error when this griv
    // was built without PROJ.
    void load_grid(const std::string& path, const std::string& datums, bool fallback,
                   SystemId from, std::span<const SystemId> targets, Profile profile);

    // Reads a geoid model (--geoid: a file, or "egm96"): every wanted
    // system but MGRS gets its height above the geoid (Result::orthometric);
    // `frame` is --geoid-frame (empty: inferred), `fallback` --geoid-fallback
    // (outside the model: converted with a warning, no height above the
    // geoid, in place of rejected), `orthometric_in` --height orthometric
    // (the source's heights are above the geoid: made ellipsoidal on the
    // source's datum before the conversion). What it opened is said on
    // standard error. Does nothing when all are empty. Throws UsageError or
    // FileError, or Error when this griv was built without PROJ.
    void load_geoid(const std::string& name, const std::string& frame, bool fallback,
                    bool orthometric_in, SystemId from, Profile profile);
    // The heights of the output, for the run's last line; empty without a
    // geoid.
    std::string heights_said() const;

    // convert_some, through the grid where it applies, then the fit's target
    // system corrected. Throws Error for a point outside the grid (without
    // fallback). Called from the reading thread only (warning() is per call).
    void convert(SystemId from, const Coordinates& in, std::span<const SystemId> wanted,
                 std::span<Result> out, int mgrs_digits, Profile profile) const;

    // What the row of the last convert() is to be warned of (its point fell
    // back to the seven-parameter shift); empty when nothing.
    const std::string& warning() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace griv::cli
