#pragma once
// The message queue of the window system: messages in the order they were posted, taken out
// either in order or as the first one inside a range of message numbers (so that the main loop
// can take the keyboard messages before the mouse messages before the rest). Messages posted
// ahead (the characters of a translated key) are taken before the others, in their own order, so
// that a key's characters arrive before the keys that followed it. Posting is thread-safe.

#include "platform/window/windowmessage.h"

#include <cstddef>
#include <deque>
#include <mutex>

namespace zq::platform {

class MessageQueue {
public:
    void post(const WindowMessage& message);
    void postAhead(const WindowMessage& message);

    // Removes the first message whose number lies in first … last (both 0: any message) and
    // stores it in out; false when there is none.
    bool take(WindowMessage& out, uint32_t first, uint32_t last);

    // True when a message with this number for this window waits.
    bool contains(WindowHandle window, uint32_t message) const;

    // Drops every message of the window.
    void removeWindow(WindowHandle window);

    size_t size() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::deque<WindowMessage> m_ahead;
    std::deque<WindowMessage> m_messages;
};

}  // namespace zq::platform
