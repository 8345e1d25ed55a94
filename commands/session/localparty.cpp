// The local player's party (party 1 until the session's player table provides it).
#include "commands/session/localparty.h"

namespace zq {

int16_t getLocalParty()
{
    return 1;
}

}  // namespace zq
