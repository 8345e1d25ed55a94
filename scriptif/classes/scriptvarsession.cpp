// The script class "session": the session record, its members and its saved form.
#include "scriptif/classes/scriptvarsession.h"

#include "net/appsessions.h"
#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scripthandles.h"

namespace zq {

// Holds one session record and converts it to and from its byte form: reset decodes freshly
// initialised bytes, save encodes the record and load decodes it again. Scripts read the record by
// member number; the name goes through a text handle that is made on its first read and removed by
// the destructor.
CScriptVarSession::CScriptVarSession()
{
    reset();
}

CScriptVarSession::~CScriptVarSession()
{
    // The handle was made from the address of m_nameText, so it must not outlive this object.
    if (m_nameHandle)
        scriptHandles().remove(m_nameHandle);
}

void CScriptVarSession::reset()
{
    AppSessionBytes bytes;
    CUSHAppSessions::initSession(bytes);
    m_record = appSessionDecode(bytes.data());
}

void CScriptVarSession::setRecord(const _APPSESSION& record)
{
    copyAppSession(m_record, record);
    m_record.name.text[sizeof m_record.name.text - 1] = 0;
}

int32_t CScriptVarSession::getMemberValue(int32_t member)
{
    switch (member) {
    case M_UID: return m_record.lUniqueId;
    case M_VERSION: return m_record.usVersion;
    case M_HOST_IP: return m_record.lAddress;
    case M_NAME:
        // The pointer is refreshed on each read, while the handle is made once and reused.
        m_nameText = m_record.name.c_str();
        if (!m_nameHandle)
            m_nameHandle = scriptHandles().addText(&m_nameText);
        return static_cast<int32_t>(m_nameHandle);
    case M_PORT: return m_record.usPort;
    // Only the low four bits are shown: a state of 0x23 reads as 3.
    case M_FLAGS: return m_record.usState & 0xF;
    default: return 0;
    }
}

bool CScriptVarSession::save(_datastream& stream)
{
    uint8_t bytes[kAppSessionSize];
    appSessionEncode(m_record, bytes);
    stream << _datastream::block{bytes, kAppSessionSize};
    return !stream.hasFailed();
}

bool CScriptVarSession::load(_datastream& stream)
{
    uint8_t bytes[kAppSessionSize];
    stream >> _datastream::blockOut{bytes, kAppSessionSize};
    if (stream.hasFailed())
        return false;
    // Decoding waits for a complete read, so a failed load keeps the old record.
    m_record = appSessionDecode(bytes);
    return true;
}

void CScriptVarSession::membersInit(CScriptClassRow* row)
{
    static const char* const names[M_COUNT] = {"lUIDSession",       "lVersion",    "ulHostIP", "strSessionName",
                                               "lConnectedClients", "lMaxClients", "lPortNo",  "sFlags"};
    row->ensureMembers().fill(M_COUNT, nullptr, names);
}

}  // namespace zq
