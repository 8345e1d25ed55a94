#pragma once
// A message box for tests: records every box shown and answers from a queue; once the queue is
// empty it answers with the box's first button.

#include "platform/msgbox/msgbox.h"

#include <deque>
#include <mutex>
#include <vector>

namespace zq::platform {

class QueuedMessageBox final : public IMessageBoxService {
public:
    void queueAnswer(int32_t answer);
    std::vector<MessageBoxRequest> shown() const;

    int32_t show(const MessageBoxRequest& request) override;

private:
    mutable std::mutex m_mutex;
    std::deque<int32_t> m_answers;
    std::vector<MessageBoxRequest> m_shown;
};

// Installs a queued box for the lifetime of a test scope and restores the default after it.
class ScopedQueuedMessageBox {
public:
    ScopedQueuedMessageBox() { setMessageBoxService(&box); }
    ~ScopedQueuedMessageBox() { setMessageBoxService(nullptr); }
    ScopedQueuedMessageBox(const ScopedQueuedMessageBox&) = delete;
    ScopedQueuedMessageBox& operator=(const ScopedQueuedMessageBox&) = delete;

    QueuedMessageBox box;
};

}  // namespace zq::platform
