#pragma once
// Runs a piece of a test in a forked child process, for what must not happen to the test process
// itself (a fault, a handler that ends the process). Shared by the test folders of every library:
//   #include "platform/tests/childprocess.h"

#include <sys/wait.h>
#include <unistd.h>

namespace zq::platform::test {

// Runs body in a child process that then exits with 0; answers its raw wait status.
template <typename Body>
int runChild(Body body)
{
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

}  // namespace zq::platform::test
