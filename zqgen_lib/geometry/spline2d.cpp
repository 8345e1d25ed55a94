// _spline2D: the out-of-line constructor and destructor.

#include "zqgen_lib/geometry/spline2d.h"

namespace zq {

_spline2D::_spline2D() = default;

_spline2D::~_spline2D() = default;

}  // namespace zq
