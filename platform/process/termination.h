#pragma once
// Requests to end the program from outside: SIGINT (Ctrl+C in the terminal), SIGTERM and SIGHUP.
// The program watches for them and ends itself in order: the main loop looks at the request, and
// the window system turns it into a close request of the main window (a message box gives way to
// it, see sdlmsgbox.h).

namespace zq::platform {

// Installs the handlers; they only note the request.
void watchTerminationRequests();

// True once a request came.
bool terminationRequested();

// Tests: sets the state the handlers note.
void setTerminationRequestedForTest(bool requested);

}  // namespace zq::platform
