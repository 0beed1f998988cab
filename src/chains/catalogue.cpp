#include "chains/catalogue.hpp"
namespace griv {
const Catalogue& CATALOGUE() { static const Catalogue c{}; return c; }
const InputCase* INPUT_CASE(char) { return nullptr; }
}  // namespace griv
