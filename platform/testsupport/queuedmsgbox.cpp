// The test message box that records the boxes shown and answers from a queue.
#include "platform/testsupport/queuedmsgbox.h"

namespace zq::platform {

void QueuedMessageBox::queueAnswer(int32_t answer)
{
    std::lock_guard lock(m_mutex);
    m_answers.push_back(answer);
}

std::vector<MessageBoxRequest> QueuedMessageBox::shown() const
{
    std::lock_guard lock(m_mutex);
    return m_shown;
}

int32_t QueuedMessageBox::show(const MessageBoxRequest& request)
{
    std::lock_guard lock(m_mutex);
    m_shown.push_back(request);
    if (m_answers.empty())
        return firstButtonOf(request.type);
    const int32_t answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

}  // namespace zq::platform
