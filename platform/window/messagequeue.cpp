// The window system's message queue: posting, taking by message range, removing a window's
// messages.
#include "platform/window/messagequeue.h"

#include <algorithm>

namespace zq::platform {

void MessageQueue::post(const WindowMessage& message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_messages.push_back(message);
}

void MessageQueue::postAhead(const WindowMessage& message)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ahead.push_back(message);
}

// Searches all of m_ahead before m_messages, but a message ahead that is outside the range blocks
// nothing. With 5 ahead and 15 posted, a request for 10 to 20 takes 15 and leaves 5 waiting.
bool MessageQueue::take(WindowMessage& out, uint32_t first, uint32_t last)
{
    // Only the pair 0, 0 means any message; 0 to 5 is an ordinary range.
    const bool any = first == 0 && last == 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (std::deque<WindowMessage>* messages : {&m_ahead, &m_messages}) {
        for (auto it = messages->begin(); it != messages->end(); ++it) {
            if (any || (it->message >= first && it->message <= last)) {
                out = *it;
                // Erasing invalidates the iterator, so the loop must end here.
                messages->erase(it);
                return true;
            }
        }
    }
    return false;
}

bool MessageQueue::contains(WindowHandle window, uint32_t message) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto same = [&](const WindowMessage& m) { return m.window == window && m.message == message; };
    // Both queues are searched under one lock, so the answer describes a single moment.
    return std::any_of(m_ahead.begin(), m_ahead.end(), same) || std::any_of(m_messages.begin(), m_messages.end(), same);
}

void MessageQueue::removeWindow(WindowHandle window)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Messages of other windows keep their order in both queues.
    for (std::deque<WindowMessage>* messages : {&m_ahead, &m_messages})
        std::erase_if(*messages, [&](const WindowMessage& m) { return m.window == window; });
}

size_t MessageQueue::size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ahead.size() + m_messages.size();
}

void MessageQueue::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ahead.clear();
    m_messages.clear();
}

}  // namespace zq::platform
