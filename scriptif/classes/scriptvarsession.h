#pragma once
// CScriptVarSession: the script class "session", a read-only view of one network game session as
// the session list describes it (name, host address, port, version, unique id, state flags).

#include "commands/protocol/appsession.h"
#include "zqscript_lib/values/scriptvar.h"

#include <cstdint>

namespace zq {

class CScriptClasses;
struct CScriptClassRow;

class CScriptVarSession : public CScriptVar {
public:
    enum : int32_t {
        M_UID = 0,
        M_VERSION = 1,
        M_HOST_IP = 2,
        M_NAME = 3,
        M_CONNECTED_CLIENTS = 4,
        M_MAX_CLIENTS = 5,
        M_PORT = 6,
        M_FLAGS = 7,
        M_COUNT = 8
    };

    // A cleared record with a fresh time-based unique id.
    CScriptVarSession();
    ~CScriptVarSession() override;
    CScriptVarSession(const CScriptVarSession&) = delete;
    CScriptVarSession& operator=(const CScriptVarSession&) = delete;

    const char* getTypeName() override { return "session"; }
    // Members cannot be written; "strSessionName" reads as a text (the name cut at 63 characters).
    int32_t getMemberValue(int32_t member) override;
    // The 148 bytes of the record.
    bool save(_datastream& stream) override;
    bool load(_datastream& stream) override;

    const _APPSESSION& record() const { return m_record; }
    void setRecord(const _APPSESSION& record);
    // Cleared, with a fresh unique id.
    void reset();

    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t) { return new CScriptVarSession(); }
    static void membersInit(CScriptClassRow* row);

private:
    _APPSESSION m_record;
    const char* m_nameText = nullptr;
    uint32_t m_nameHandle = 0;
};

}  // namespace zq
