// Any 13 bytes as a typed grid reference: the kept answer is 13 characters and
// the decoder either refuses it or gives a finite position.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "grid/mgrs_decoder.hpp"
#include "grid/mgrs_tables.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 13) return -1;
    std::string_view typed(reinterpret_cast<const char*>(data), size);
    std::string ref = griv::MGRS_ANSWER(typed);
    if (ref.size() != 13) std::abort();
    double lon = 0, lat = 0;
    if (griv::DECODE_MGRS(ref, lon, lat) && !(std::isfinite(lon) && std::isfinite(lat)))
        std::abort();
    return 0;
}
