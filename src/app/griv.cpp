#include "app/griv.hpp"
namespace griv {
int GRIV() { return 0; }
}  // namespace griv
