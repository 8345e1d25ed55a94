#pragma once
// Threads of the game: started detached with a real stack, named by the kernel's thread id.

#include <cstddef>
#include <cstdint>

namespace zq::platform {

// Stack of every thread the game starts. An 8 KiB stack is far too small for our code
// (and for the sanitizers); never go below 256 KiB.
inline constexpr size_t kThreadStackSize = 1024 * 1024;
inline constexpr size_t kMinThreadStackSize = 256 * 1024;

using ThreadFunction = void (*)(void* argument);

// Starts a detached thread running function(argument) on a stack of at least stackSize bytes
// (never less than kMinThreadStackSize). Returns the new thread's id, 0 on failure.
uint32_t startThread(ThreadFunction function, void* argument, size_t stackSize = kThreadStackSize);

// The kernel's id of the calling thread (never 0).
uint32_t currentThreadId();

// Suspends the calling thread.
void sleepMs(uint32_t milliseconds);

}  // namespace zq::platform
