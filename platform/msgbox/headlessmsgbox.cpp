// The message box without a display: text to a stream, the configured answer back.
#include "platform/msgbox/headlessmsgbox.h"

namespace zq::platform {

HeadlessMessageBox::HeadlessMessageBox(std::FILE* out)
    : m_out(out)
{
}

void HeadlessMessageBox::setDefaultAnswer(int32_t answer)
{
    m_answer.store(answer);
}

int32_t HeadlessMessageBox::defaultAnswer() const
{
    return m_answer.load();
}

int32_t HeadlessMessageBox::show(const MessageBoxRequest& request)
{
    // Read once, so that the value checked and the value returned are the same even if another
    // thread calls setDefaultAnswer in between.
    const int32_t configured = m_answer.load();
    // A Yes/No box with 1 (OK) configured has no such button and answers 6 (Yes); with 7 (No)
    // configured it answers 7.
    const int32_t answer = isAnswerOf(request.type, configured) ? configured : firstButtonOf(request.type);
    // A null stream silences the box but does not change its answer.
    if (m_out) {
        std::fprintf(m_out, "[%s]\n%s\n", request.caption.c_str(), request.text.c_str());
        if (!request.firstLabel.empty() || !request.secondLabel.empty())
            std::fprintf(m_out, "[%s] [%s]\n", request.firstLabel.c_str(), request.secondLabel.c_str());
        std::fprintf(m_out, "[answered %d]\n", int(answer));
        std::fflush(m_out);
    }
    return answer;
}

}  // namespace zq::platform
