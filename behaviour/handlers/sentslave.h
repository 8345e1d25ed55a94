#pragma once
// The speed limit of a slave sent as a suicide swarm. Host and client apply the same rule when the
// slave's operating mode turns 1 (the host when it sends the slave, a client when the mode message
// arrives), so both sides' copies walk to the target at the same speed.

#include "objects/records/object.h"

namespace zq {

// A slave (type 687) takes value 0 of its type's column 156 as its speed limit, when the column
// holds values; any other object, or a slave whose type gives none, keeps its limit.
void do_slave_takeSentSpeedLimit(_OBJECT* object);

}  // namespace zq
