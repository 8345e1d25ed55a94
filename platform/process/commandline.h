#pragma once
// The command line of the process as one text, as the system gives it to a program that asks:
// the arguments separated by spaces, an argument with a space or tab in double quotes.

#include <string>

namespace zq::platform {

std::string processCommandLine();

}  // namespace zq::platform
