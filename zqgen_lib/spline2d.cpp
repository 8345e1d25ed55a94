/*
 * Defines the constructor and destructor of _spline2D, both defaulted.
 */
#include "zqgen_lib/spline2d.h"

namespace zq {

_spline2D::_spline2D() = default;

_spline2D::~_spline2D() = default;

}  // namespace zq
