#pragma once
// The message box of a player's game: an SDL message box over the owner window. Without a
// display (no running window system, or SDL's dummy or offscreen video driver) and whenever SDL
// cannot show the box, the fallback service answers instead (the headless one by default:
// standard error and its configured answer).
//
// A program that is ending (a termination request, or its display connection lost) shows no box:
// the answer is the box's Escape button (Cancel, No, or OK alone). A request that comes while a box
// is up closes the box within a moment with that answer, so the program can end.

#include "platform/msgbox/msgbox.h"

namespace zq::platform {

class SdlMessageBox final : public IMessageBoxService {
public:
    // fallback: not owned; null uses the process-wide headless box.
    explicit SdlMessageBox(IMessageBoxService* fallback = nullptr);

    int32_t show(const MessageBoxRequest& request) override;

    // True when an SDL box can be shown now: a window system runs on a driver with a display.
    static bool hasDisplay();

private:
    IMessageBoxService& fallback();

    IMessageBoxService* m_fallback;
};

}  // namespace zq::platform
