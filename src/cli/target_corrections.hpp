// What griv convert adds to the library's conversion of a row: a fitted
// correction of one target system (--fit FIT.json). The work is here; the
// converting loop calls convert() in place of convert_some().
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

    // convert_some, then the fit's target system corrected. Safe to call from
    // several threads at once.
    void convert(SystemId from, const Coordinates& in, std::span<const SystemId> wanted,
                 std::span<Result> out, int mgrs_digits, Profile profile) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace griv::cli
