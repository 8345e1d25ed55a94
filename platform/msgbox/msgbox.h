#pragma once
// Message boxes as a service. A player's game installs a windowed one; without a display
// (dedicated server, tool modes, tests) the headless service writes the text to standard error
// and returns its configured answer. Tests install a QueuedMessageBox.
//
// Box types and answers keep the Win32 numbers, since the game passes and compares them.

#include <cstdint>
#include <string>

namespace zq::platform {

// Buttons (low four bits of the type).
inline constexpr uint32_t kMbOk = 0x0;
inline constexpr uint32_t kMbOkCancel = 0x1;
inline constexpr uint32_t kMbYesNoCancel = 0x3;
inline constexpr uint32_t kMbYesNo = 0x4;
inline constexpr uint32_t kMbButtonsMask = 0xF;

// Icons (next four bits).
inline constexpr uint32_t kMbIconError = 0x10;
inline constexpr uint32_t kMbIconQuestion = 0x20;
inline constexpr uint32_t kMbIconWarning = 0x30;
inline constexpr uint32_t kMbIconInfo = 0x40;
inline constexpr uint32_t kMbIconMask = 0xF0;

// Answers: the button pressed.
inline constexpr int32_t kIdOk = 1;
inline constexpr int32_t kIdCancel = 2;
inline constexpr int32_t kIdYes = 6;
inline constexpr int32_t kIdNo = 7;

struct MessageBoxRequest {
    uint32_t ownerWindow = 0;  // handle of the owner window, 0 for none
    std::string text;
    std::string caption;
    uint32_t type = kMbOk;
    // Labels of the first and second button instead of the type's own (empty: the type's).
    std::string firstLabel;
    std::string secondLabel;
};

// The first button of the box type: what Enter presses.
int32_t firstButtonOf(uint32_t type);

// True when the box type has a button for the answer.
bool isAnswerOf(uint32_t type, int32_t answer);

class IMessageBoxService {
public:
    virtual ~IMessageBoxService() = default;

    // Shows the box and returns the button pressed.
    virtual int32_t show(const MessageBoxRequest& request) = 0;
};

// The service the game uses: the installed one, else a process-wide headless one.
IMessageBoxService& messageBoxService();

// Installs a service (not owned; it must outlive its use); null restores the headless default.
void setMessageBoxService(IMessageBoxService* service);

}  // namespace zq::platform
