// CLongVector: the out-of-line destructor.

#include "zqgen_lib/containers/longvector.h"

namespace zq {

CLongVector::~CLongVector() = default;

}  // namespace zq
