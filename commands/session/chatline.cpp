// The chat lines' sink.
#include "commands/session/chatline.h"

#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

namespace {

void logLine(int16_t senderSlot, const char* text)
{
    dbgLog("[chat] %d: %s\n", senderSlot, text);
}

ChatSink g_sink = &logLine;

}  // namespace

void chatPrint(int16_t senderSlot, const char* text)
{
    g_sink(senderSlot, text ? text : "");
}

void setChatSink(ChatSink sink)
{
    g_sink = sink ? sink : &logLine;
}

}  // namespace zq
