// The chat line's rules: the chat mode, the shown lines and sending a typed line.
#include "commands/session/chatline.h"

#include "commands/netmsg.h"
#include "commands/protocol/netmsgcodec.h"
#include "commands/protocol/netmsgrecords.h"
#include "commands/session/sessions.h"
#include "sound/soundcalls.h"
#include "zqgen_lib/diagnostics/dbglog.h"

#include <cstdio>
#include <cstring>

namespace zq {

// Builds, shows and sends chat lines. A typed line comes from the installed input source, takes
// its mode from g_chatMode and leaves as a message on the session's layer. Lines to be shown are
// formatted first and then go through show(), which hands them to the current sink and plays the
// line sound. The sink falls back to the debug log and so is never null, while the input source
// may be.
int16_t g_chatMode = kChatClosed;

namespace {

void logLine(const char* line)
{
    dbgLog("[chat] %s", line);
}

ChatSink g_sink = &logLine;
ChatInputText g_inputText = nullptr;

std::string formatted(const char* format, auto... values)
{
    // The first pass only measures. The result excludes the terminator, so one byte is added for
    // the second pass and cut off again afterwards.
    const int n = std::snprintf(nullptr, 0, format, values...);
    if (n <= 0)
        return {};
    std::string line(size_t(n) + 1, '\0');
    std::snprintf(line.data(), line.size(), format, values...);
    line.resize(size_t(n));
    return line;
}

void show(const std::string& line)
{
    g_sink(line.c_str());
    g_soundCalls.play(kChatLineSound);
}

// A peer's text shows as one line: a line break in it would start a line of someone else's.
std::string oneLine(const char* text)
{
    // A null text becomes an empty line. Bytes are compared as unsigned, so characters from 0x80
    // up are kept.
    std::string line = text ? text : "";
    for (char& c : line)
        if (uint8_t(c) < 0x20)
            c = ' ';
    return line;
}

}  // namespace

void setChatSink(ChatSink sink)
{
    g_sink = sink ? sink : &logLine;
}

void setChatInputText(ChatInputText source)
{
    g_inputText = source;
}

std::string chatLineText(const NetPlayerTable& players, int16_t senderSlot, const char* shownText)
{
    const std::string shown = oneLine(shownText);
    const char* text = shown.c_str();
    if (senderSlot == -1)
        return formatted("\\%d %s\n", 0, text);
    if (!netPlayerSlotValid(senderSlot))
        return formatted("\\%d<%d> %s\n", 0, int(senderSlot), text);
    const _NETPLAYER& sender = players[size_t(senderSlot)];
    // The name stays within its field even when the record holds no terminator.
    const std::string field(sender.name.text, strnlen(sender.name.text, sizeof sender.name.text));
    const std::string name = oneLine(field.c_str());
    // Without a name the slot number identifies the sender: party 2, slot 3 and "hi" give "\2<3>
    // hi".
    if (name.empty())
        return formatted("\\%d<%d> %s\n", int(sender.sParty), int(senderSlot), text);
    return formatted("\\%d<%s> %s\n", int(sender.sParty), name.c_str(), text);
}

void chatPrint(const CNetMsgLayer& layer, int16_t senderSlot, const char* text)
{
    show(chatLineText(layer.session().players, senderSlot, text));
}

void chatPrint(int16_t senderSlot, const char* text)
{
    chatPrint(netmsgLayer(), senderSlot, text);
}

void chatPrintInfo(const char* text)
{
    show(formatted("(i) %s\n", oneLine(text).c_str()));
}

bool chatSend(CNetMsgLayer& layer, int16_t mode, const char* text)
{
    NetSessionState& session = layer.session();
    if (!session.host && !session.client)
        return false;
    if (mode != kChatToParty && mode != kChatToAll)
        return false;
    if (!text || !*text)
        return false;
    NetMsg<NETMSG_TALKTO> msg;
    msg.senderSlot = session.localSlot;
    msg.party = -1;
    // -1 addresses everyone; otherwise the sender's own party is used, or 0 while the local slot
    // is not valid.
    if (mode == kChatToParty)
        msg.party = netPlayerSlotValid(session.localSlot) ? session.players[size_t(session.localSlot)].sParty : 0;
    msg.text.text = text;
    // The length the writer presets is the text's length + 9: opcode, slot, party, count, text, zero.
    if (session.host) {
        if (!netmsgWrite(layer, NetStream::Scheduled, msg))
            return false;
        // The host shows its own line here, and only after the write succeeded. A client merely
        // sends and shows nothing at this point.
        chatPrint(layer, session.localSlot, text);
        return true;
    }
    return netmsgWrite(layer, NetStream::Immediate, msg);
}

void chatSend()
{
    if (!css_isInitialised() || !g_inputText)
        return;
    const std::string text = g_inputText();
    chatSend(netmsgLayer(), g_chatMode, text.c_str());
}

}  // namespace zq
