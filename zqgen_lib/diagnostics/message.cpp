// The library's message boxes: plain, error and info boxes with the pause and resume hooks.

#include "zqgen_lib/diagnostics/message.h"

#include "zqgen_lib/diagnostics/dbglog.h"

#include "zqgen_lib/diagnostics/scratchformat.h"

#include "platform/msgbox/msgbox.h"
#include "platform/process/debugger.h"

#include <atomic>
#include <string>

namespace zq {

namespace {

// Atomic, so these settings can be changed on one thread while another shows a box.
std::atomic<uint32_t> g_ownerWindow{0};
std::atomic<int32_t> g_infoMode{0};
std::atomic<MessageBoxHook> g_pauseHook{nullptr};
std::atomic<MessageBoxHook> g_resumeHook{nullptr};

}  // namespace

int32_t CMessage::messageBox(const char* text, const char* caption, uint32_t type)
{
    platform::MessageBoxRequest request;
    request.ownerWindow = g_ownerWindow.load();
    // Null pointers become empty texts, since a std::string cannot be built from null.
    request.text = text ? text : "";
    request.caption = caption ? caption : "";
    request.type = type;
    // Every box leaves a line in the log: a run without a player can tell that one was shown.
    dbgLog("[messagebox] %s: %s\n", request.caption.c_str(), request.text.c_str());

    // The hooks bracket the box: pause runs before it is shown, resume once the answer is in.
    // Either one may be missing without affecting the other.
    if (const MessageBoxHook pause = g_pauseHook.load())
        pause();
    const int32_t answer = platform::messageBoxService().show(request);
    if (const MessageBoxHook resume = g_resumeHook.load())
        resume();
    return answer;
}

void CMessage::errorBoxV(const char* format, va_list args)
{
    // Kept in a string of its own, because the question is appended to it and the dbgLog call in
    // messageBox formats another text into scratch space.
    std::string text = formatScratchV(kErrorScratchSize, format, args);
    text += kErrorBoxQuestion;
    const int32_t answer = messageBox(text.c_str(), "Error", platform::kMbYesNo | platform::kMbIconError);
    // Only an explicit No breaks into the debugger; after any other answer the caller simply
    // continues.
    if (answer == platform::kIdNo)
        platform::debugBreak();
}

void CMessage::errorBox(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    errorBoxV(format, args);
    va_end(args);
}

bool CMessage::infoBoxV(const char* format, va_list args)
{
    const std::string text = formatScratchV(kInfoScratchSize, format, args);
    // The mode picks the buttons and the answer that counts as true: Yes in mode 1, OK in mode 2.
    // Every other mode, including the initial 0, offers only OK and gives true whatever the box
    // returns.
    switch (g_infoMode.load()) {
    case 1:
        return messageBox(text.c_str(), "Info", platform::kMbYesNo | platform::kMbIconInfo) == platform::kIdYes;
    case 2:
        return messageBox(text.c_str(), "Info", platform::kMbOkCancel | platform::kMbIconInfo) == platform::kIdOk;
    default:
        messageBox(text.c_str(), "Info", platform::kMbOk | platform::kMbIconInfo);
        return true;
    }
}

bool CMessage::infoBox(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Held in a variable so that va_end runs before the function returns.
    const bool result = infoBoxV(format, args);
    va_end(args);
    return result;
}

void CMessage::setOwnerWindow(uint32_t window)
{
    g_ownerWindow.store(window);
}

void CMessage::setInfoMode(int32_t mode)
{
    g_infoMode.store(mode);
}

void CMessage::setHooks(MessageBoxHook pause, MessageBoxHook resume)
{
    // Stored one after the other, not as a pair: a box shown in between could pause with the new
    // hook and resume with the old one, so set them while no box is open.
    g_pauseHook.store(pause);
    g_resumeHook.store(resume);
}

int32_t messageBox(const char* text, const char* caption, uint32_t type)
{
    return CMessage::messageBox(text, caption, type);
}

void errorBox(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Goes to the va_list form, because a function with variable arguments cannot hand them on to
    // another such function directly.
    CMessage::errorBoxV(format, args);
    va_end(args);
}

bool infoBox(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool result = CMessage::infoBoxV(format, args);
    va_end(args);
    return result;
}

}  // namespace zq
