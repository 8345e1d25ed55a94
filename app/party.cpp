#include "app/party.h"

namespace zq {

_PARTY g_parties[kPartyRecordCount];

}  // namespace zq
