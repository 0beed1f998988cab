// What the records of one point have in common, worked out once: the number
// fields the report lines and the CSV row both print (each grid's east and
// north in F10.2, the geographic heights in F8.3, the cadastral X and Y in
// F11.2, the CSV's F12.2 being the same text with one more blank whenever the
// F11.2 one has a blank to spare), and the angles both show (geographic
// longitude and latitude, grid convergence) split into degrees, minutes and
// seconds once.
#pragma once

#include <cstdint>
#include <cstring>

#include "chains/point_result.hpp"
#include "format/fixed_field.hpp"
#include "geodesy/angles.hpp"

namespace griv {

class PointFields {
public:
    explicit PointFields(const PointResult& p) : p_(p) {}
    PointFields(const PointFields&) = delete;
    PointFields& operator=(const PointFields&) = delete;

    const PointResult& result() const { return p_; }

    // Value k (0-2) of system i in FW.D at dst, formatted on its first
    // request; each (i, k) is always asked with the same format. Returns
    // dst + W.
    template <int W, int D>
    char* put(char* dst, int system, int k) {
        static_assert(W <= ROOM);
        const char* text = field<W, D>(system, k);
        std::memcpy(dst, text, W);
        return dst + W;
    }

    // The same field one character wider (FW+1.D), from the FW.D text when
    // that has a blank in front.
    template <int W, int D>
    char* put_wider(char* dst, int system, int k) {
        const char* text = field<W, D>(system, k);
        if (text[0] != ' ') return put_f_compile_time<W + 1, D>(dst, p_.at[system].v[k]);
        dst[0] = ' ';
        std::memcpy(dst + 1, text, W);
        return dst + W + 1;
    }

    // Value k of system i, an angle, split into degrees, minutes and seconds.
    const Sexagesimal& angle(int system, int k) {
        const auto bit = static_cast<std::uint8_t>(1u << (VALUES + k));
        if (!(done_[system] & bit)) {
            angles_[system][k] = split_angle(p_.at[system].v[k]);
            done_[system] |= bit;
        }
        return angles_[system][k];
    }

private:
    static constexpr int ROOM = 11;
    static constexpr int VALUES = 3;

    template <int W, int D>
    const char* field(int system, int k) {
        char* text = text_[system][k];
        const auto bit = static_cast<std::uint8_t>(1u << k);
        if (!(done_[system] & bit)) {
            put_f_compile_time<W, D>(text, p_.at[system].v[k]);
            done_[system] |= bit;
        }
        return text;
    }

    const PointResult& p_;
    std::uint8_t done_[SYSTEM_COUNT] = {};
    char text_[SYSTEM_COUNT][VALUES][ROOM];
    Sexagesimal angles_[SYSTEM_COUNT][VALUES];
};

}  // namespace griv
