#include "cli/target_corrections.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#ifdef GRIV_HAVE_FIT
#include "griv/fit.hpp"
#endif

namespace griv::cli {

struct TargetCorrections::State {
#ifdef GRIV_HAVE_FIT
    std::optional<Correction> fit;
#endif
};

TargetCorrections::TargetCorrections() : state_(std::make_unique<State>()) {}
TargetCorrections::~TargetCorrections() = default;
TargetCorrections::TargetCorrections(TargetCorrections&&) noexcept = default;
TargetCorrections& TargetCorrections::operator=(TargetCorrections&&) noexcept = default;

void TargetCorrections::load_fit(const std::string& path, SystemId from,
                                 std::span<const SystemId> targets, Profile profile) {
#ifndef GRIV_HAVE_FIT
    (void)from, (void)targets, (void)profile;
    throw Error("griv: --fit " + path + ": this griv was built without fits (Eigen)");
#else
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Error("griv: cannot open " + path + ": " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    Correction c;
    try {
        c = correction_from_json(text.str());
    } catch (const Error& e) {
        std::string why = e.what();
        if (why.rfind("griv: ", 0) == 0) why.erase(0, 6);
        throw Error("griv: " + path + ": " + why);
    }
    if (!(c.from == from))
        throw Error("griv: " + path + " corrects conversions from " + std::string(info(c.from).key) +
                    ", not from " + std::string(info(from).key));
    bool found = false;
    for (SystemId t : targets) found = found || t == c.to;
    if (!found)
        throw Error("griv: " + path + " corrects " + std::string(info(c.to).key) +
                    ", which is not among --to");
    if (profile != Profile::Exact)
        throw Error("griv: " + path + " corrects the exact profile's conversion, not the classic one");
    state_->fit = c;
#endif
}

void TargetCorrections::convert(SystemId from, const Coordinates& in,
                                std::span<const SystemId> wanted, std::span<Result> out,
                                int mgrs_digits, Profile profile) const {
    convert_some(from, in, wanted, out, mgrs_digits, profile);
#ifdef GRIV_HAVE_FIT
    if (state_->fit) {
        Result& r = out[state_->fit->to.index];
        r.coord = state_->fit->apply(r.coord);
    }
#endif
}

}  // namespace griv::cli
