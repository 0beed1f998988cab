#include "grid/gcutmunica.hpp"
namespace griv {
RefRead GCUTMUNICA(RunState&, double&, double&, double&, std::string&) { return RefRead::End; }
}  // namespace griv
