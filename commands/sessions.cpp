#include "commands/sessions.h"

#include "zqgen_lib/dbglog.h"

namespace zq {

// Sessions are not part of this build yet: the machine plays alone.
bool css_isNetGame()
{
    return false;
}

bool css_isHost()
{
    return false;
}

bool css_isClient()
{
    return false;
}

bool css_createSession(const char* name, int32_t)
{
    dbgLog("[session] cannot create the session '%s': sessions are not part of this build yet\n", name ? name : "");
    return false;
}

}  // namespace zq
