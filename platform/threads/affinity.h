#pragma once
// Processor affinity of the process.

namespace zq::platform {

// Pins the calling thread, and every thread it starts afterwards, to the first processor the
// process may use. Called first thing at start-up, it pins the whole process. False when the
// system refused.
bool pinToFirstProcessor();

}  // namespace zq::platform
