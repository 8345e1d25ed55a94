#pragma once
// The main pool of object records (8192, addressed by object number) as references and the message
// receivers reach it. The object store installs its records; tests install a small world.

#include "objects/records/object.h"

#include <cstdint>

namespace zq {

inline constexpr int32_t kMainPoolSize = 8192;

// The record of an object number; null outside the installed records or while none are installed.
_OBJECT* getMainPoolObject(int32_t objnr);
// Installs count records as the main pool (null: none).
void setMainPool(_OBJECT* records, int32_t count);

}  // namespace zq
