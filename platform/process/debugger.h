#pragma once
// An attached debugger: whether there is one, and a break into it.

namespace zq::platform {

// True when a debugger (any tracer) is attached to the process.
bool isDebuggerAttached();

// Stops in the attached debugger; does nothing without one.
void debugBreak();

}  // namespace zq::platform
