#include "grid/mgrs_tables.hpp"
namespace griv {
std::array<AssegEntry, ASSEG_FR_ROOM> ASSEG_FR{};
void INIT_ASSEG_FR() {}
int ROW_SEARCH(int, char, char) { return -1; }
}  // namespace griv
