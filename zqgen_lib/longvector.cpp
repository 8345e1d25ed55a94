// CLongVector: the out-of-line destructor.

#include "zqgen_lib/longvector.h"

namespace zq {

CLongVector::~CLongVector() = default;

}  // namespace zq
