// The least session-list client: queries are kept, nothing is sent.
#include "net/appsessions.h"

#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

void CUSHAppSessions::hostSession(const char* masterAddresses)
{
    dbgLog("[sessions] hosting; not announced to '%s'\n", masterAddresses ? masterAddresses : "");
}

void CUSHAppSessions::unhostSession(const char*) {}

void CUSHAppSessions::querySessionsAt(const char* addressList)
{
    m_queries.emplace_back(addressList ? addressList : "");
}

}  // namespace zq
