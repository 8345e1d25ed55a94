#pragma once
// The message box without a display: the caption and text go to standard error (or a given
// stream) and the configured answer comes back at once.

#include "platform/msgbox/msgbox.h"

#include <atomic>
#include <cstdio>

namespace zq::platform {

class HeadlessMessageBox final : public IMessageBoxService {
public:
    explicit HeadlessMessageBox(std::FILE* out = stderr);

    // The answer to give; 0 (the default) or an answer the box has no button for gives the
    // box's first button (OK or Yes).
    void setDefaultAnswer(int32_t answer);
    int32_t defaultAnswer() const;

    int32_t show(const MessageBoxRequest& request) override;

private:
    std::FILE* m_out;
    std::atomic<int32_t> m_answer{0};
};

// The process-wide headless box: the service in use while no other is installed. A dedicated
// server sets its answer here.
HeadlessMessageBox& headlessMessageBox();

}  // namespace zq::platform
