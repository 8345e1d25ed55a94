// The handlers of SIGINT, SIGTERM and SIGHUP that note a request to end.
#include "platform/process/termination.h"

#include <signal.h>

#include <atomic>

namespace zq::platform {

namespace {

std::atomic<bool> g_requested{false};

void onRequest(int)
{
    g_requested.store(true);
}

}  // namespace

void watchTerminationRequests()
{
    struct sigaction action{};
    action.sa_handler = onRequest;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

bool terminationRequested()
{
    return g_requested.load();
}

void setTerminationRequestedForTest(bool requested)
{
    g_requested.store(requested);
}

}  // namespace zq::platform
