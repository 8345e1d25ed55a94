// _simulation: the out-of-line constructor and destructor.

#include "zqgen_lib/containers/simulation.h"

namespace zq {

_simulation::_simulation() = default;

_simulation::~_simulation() = default;

}  // namespace zq
