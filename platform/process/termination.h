#pragma once
// Requests to end the program from outside: SIGINT (Ctrl+C in the terminal), SIGTERM and SIGHUP.
// A program without a window (the dedicated server) watches for them and ends itself in order;
// with a window, SDL turns them into a close request of the window instead.

namespace zq::platform {

// Installs the handlers; they only note the request.
void watchTerminationRequests();

// True once a request came.
bool terminationRequested();

}  // namespace zq::platform
