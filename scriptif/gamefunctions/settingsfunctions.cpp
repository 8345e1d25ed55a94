// game::getIni and game::setIni, the language codes and the lobby chat client of the scripts.
#include "scriptif/gamefunctions/settingsfunctions.h"

#include "commands/gameshell.h"
#include "net/chatclients.h"
#include "net/inet.h"
#include "net/udp.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace zq {

namespace {

// Answers script calls that read and write settings, get and set language codes, and run the lobby
// chat. SettingsFunction looks a callback up by its script name; the callback checks its arguments
// with scriptCommandPrologue, does the work through the game shell or the chat client, and leaves
// a result in the script line. The chat callbacks share g_chatClients[0]: joining fills the slot,
// leaving empties it, and printing or setting the status has an effect only while it is filled, so
// a script has to join first.
constexpr const char* kGeneralSection = "General";
// The longest value game::getIni answers.
constexpr size_t kIniValueLimit = 1023;
// The lobby chat runs on the master server's chat port whatever port the setting names.
constexpr uint16_t kLobbyChatPort = 27960;
constexpr uint8_t kLobbyChatService = 1;

// (strKey): the key's value in section "General" of the settings, "" when absent.
bool cmdGetIni(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    // The text in the first argument names the parameters, the list in braces gives the accepted
    // forms.
    const int state = scriptCommandPrologue("(strKey)", {"string"}, script, call, op);
    // Only a positive state goes on to the work. Zero ends the callback with true and a negative
    // state ends it with false, in both cases before an argument is read or a result is set here.
    if (state <= 0)
        return state == 0;
    std::string value = gameShell().readSetting(kGeneralSection, scriptParamText(call->getParam(0)));
    // A longer value is cut without notice: 1030 characters come back as the first 1023.
    if (value.size() > kIniValueLimit)
        value.resize(kIniValueLimit);
    // Static, so the text still exists after the callback has returned. The next game::getIni
    // overwrites it.
    static CScriptResultText text;
    call->setResult(text.set(value));
    return true;
}

// (strKey, strValue): written into section "General"; keys and values that would add lines are
// refused (logged).
bool cmdSetIni(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(strKey,strValue)", {"string,string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // The section is fixed, so a script chooses the key and the value but cannot reach another
    // section through this function.
    gameShell().writeSetting(kGeneralSection, scriptParamText(call->getParam(0)), scriptParamText(call->getParam(1)));
    call->setResult(0);
    return true;
}

// The shared body of the three language getters; they differ only in the code they ask the shell
// for.
bool languageText(CScript* script, CScriptLine* call, int16_t op, IGameShell::Language which)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    // One lasting text for each language kind, so reading the voice language does not overwrite
    // the text language read just before. The enum value is the index and has to stay within 0 to
    // 2; a fourth kind needs a larger array.
    static CScriptResultText texts[3];
    call->setResult(texts[int(which)].set(gameShell().languageCode(which)));
    return true;
}

bool cmdGetLanguageSet(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return languageText(script, call, op, IGameShell::Language::Set);
}

bool cmdGetLanguage(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return languageText(script, call, op, IGameShell::Language::Text);
}

bool cmdGetLanguageVoice(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    return languageText(script, call, op, IGameShell::Language::Voice);
}

// (strLng): the first two letters; the text language is also kept in the settings.
bool cmdSetLanguage(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(strLng)", {"string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    gameShell().setLanguageCode(IGameShell::Language::Text, scriptParamText(call->getParam(0)));
    call->setResult(0);
    return true;
}

// Changes the voice language alone; the text language has its own setter above.
bool cmdSetLanguageVoice(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(strLng)", {"string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    gameShell().setLanguageCode(IGameShell::Language::Voice, scriptParamText(call->getParam(0)));
    call->setResult(0);
    return true;
}

// (strUserName): a new lobby chat client at the first master server's host.
bool cmdChatJoin(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(strUserName)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // The old client goes before the new one is built, so a second join replaces the first.
    // Deleting null does nothing, which covers the first join.
    delete g_chatClients[0];
    // Cleared at once, so that the slot does not keep a dangling pointer if a later step here
    // throws.
    g_chatClients[0] = nullptr;
    std::string host = gameShell().masterServers();
    // Two cuts leave the bare host of the first entry: "hostA:5000;hostB" becomes "hostA:5000",
    // then "hostA". Where no separator is found, find gives npos and substr keeps the whole text.
    host = host.substr(0, host.find_first_of(";,"));
    host = host.substr(0, host.find(':'));
    g_chatClients[0] = new CUSHChatClient(_udp::getInstance(), host.c_str(), kLobbyChatPort, kLobbyChatService,
                                          scriptParamText(call->getParam(0)));
    call->setResult(0);
    return true;
}

// Leaving without a client, or twice in a row, is harmless: the delete then gets null. Resetting
// the slot is what makes the other chat functions see that no client is there.
bool cmdChatLeave(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    delete g_chatClients[0];
    g_chatClients[0] = nullptr;
    call->setResult(0);
    return true;
}

// A text field of a user's info block (zero-terminated within its size).
std::string infoText(const ChatInfoBlock& info, size_t offset, size_t size)
{
    // Takes the full field first and then cuts at the first zero, so a field filled to its last
    // byte, with no zero in it, is still read within its size. The caller's offset and size must
    // lie inside the block.
    std::string text(reinterpret_cast<const char*>(info.data()) + offset, size);
    return text.substr(0, text.find('\0'));
}

// (): the lobby's users in the log, one line each: address, name, status, the version's last digit
// (its type) and the version and language texts.
bool cmdChatPrintInfo(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    if (const CUSHChatClient* chat = g_chatClients[0]) {
        int index = 0;
        for (const ChatUser& user : chat->users()) {
            char address[32];
            const uint32_t ip = user.address.address;
            // The highest byte is printed first: 0x01020304 gives the numbers 1, 2, 3 and 4. They
            // take at most 15 characters with their dots, and snprintf keeps the whole within the
            // buffer.
            std::snprintf(address, sizeof address, "%d.%d.%d.%d:%d", int(ip >> 24), int((ip >> 16) & 0xFF),
                          int((ip >> 8) & 0xFF), int(ip & 0xFF), int(user.address.port));
            const std::string version = infoText(user.info, ChatInfoFields::kVersion, ChatInfoFields::kVersionSize);
            // Converted through int so that the status is printed as a number, not as a character.
            const std::string status = std::to_string(int(user.info[ChatInfoFields::kStatus]));
            // back() must not be called on an empty string, so a user without a version text shows
            // '?'.
            const char versionType = version.empty() ? '?' : version.back();
            const std::string further =
                version + " " + infoText(user.info, ChatInfoFields::kLanguage, ChatInfoFields::kLanguageSize);
            dbgLog("%02d: %s %s %6s vt:%c %s\n", index++, address, user.name.c_str(), status.c_str(), versionType,
                   further.c_str());
        }
    }
    call->setResult(0);
    return true;
}

// (ubStatus): the lobby status, told to the chat service again.
bool cmdChatSetStatus(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(ubStatus)", {"*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    if (CUSHChatClient* chat = g_chatClients[0]) {
        // Kept as one byte, so 256 would become 0. The state is stored before sendName so that the
        // new value is in place when the client sends.
        chat->state = uint8_t(call->getParam(0)->getValue());
        chat->sendName();
    }
    call->setResult(0);
    return true;
}

}  // namespace

// The one function here visible outside; the callbacks are reached through this table only, so a
// new script function needs a row in it.
ScriptCommandCallback SettingsFunction(const char* name)
{
    static const ScriptFunctionEntry functions[] = {{"game::getIni", cmdGetIni},
                                                    {"game::setIni", cmdSetIni},
                                                    {"game::getLanguageSet", cmdGetLanguageSet},
                                                    {"game::getLanguage", cmdGetLanguage},
                                                    {"game::getLanguageVoice", cmdGetLanguageVoice},
                                                    {"game::setLanguage", cmdSetLanguage},
                                                    {"game::setLanguageVoice", cmdSetLanguageVoice},
                                                    {"game::chat_join", cmdChatJoin},
                                                    {"game::chat_leave", cmdChatLeave},
                                                    {"game::chat_printInfo", cmdChatPrintInfo},
                                                    {"game::chat_setStatus", cmdChatSetStatus}};
    return findScriptFunction(functions, name);
}

}  // namespace zq
