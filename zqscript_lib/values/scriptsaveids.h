#pragma once
// Identities of variables in a save stream. References are stored as the identity of their
// target; identities are numbers given out from 1 in the order the variables are first met while
// one save runs (never addresses), so they fit the stream's 32 bits on every platform.

#include <cstdint>
#include <unordered_map>

namespace zq {

class CScriptVar;

// Loading: the variables of a stream by their saved identities.
using ScriptIdentityMap = std::unordered_map<uint32_t, CScriptVar*>;

// Opens the identity numbering for one save; nested sessions share the outermost one.
class CScriptSaveSession {
public:
    CScriptSaveSession();
    ~CScriptSaveSession();
    CScriptSaveSession(const CScriptSaveSession&) = delete;
    CScriptSaveSession& operator=(const CScriptSaveSession&) = delete;
};

// The variable's identity in the running save session (0 for none, or outside a session).
uint32_t scriptSaveId(const CScriptVar* var);

}  // namespace zq
