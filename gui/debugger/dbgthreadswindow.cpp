// The script debugger's thread list: records, title, line looks and keys.
#include "gui/debugger/dbgthreadswindow.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "gui/debugger/dbgcodewindow.h"
#include "gui/windows/windowenvironment.h"
#include "gui/windows/windowpresentation.h"
#include "platform/input/virtualkeys.h"
#include "zqscript_lib/script.h"

namespace zq {

namespace {

// Lists the debuggee's threads and lets the user select or suspend one. refresh() takes a snapshot
// of the thread records into m_records and writes one text line for each, so a line number is also
// a record index; drawing, selection and toggling rely on that. Selecting a thread stores its id
// in the debugger, which the code window then follows. Changes to a thread show up in the list
// only with the next refresh().
constexpr uint64_t kKeyS = 83;

// The name of the function (or label) the thread's current line belongs to.
std::string functionName(const CScriptThread* thread)
{
    if (!thread || !thread->script)
        return "";
    for (int32_t line = thread->lineIndex; line >= 0; --line)
        if (const char* name = thread->script->labels.getName(line); *name)
            return name;
    return "";
}

bool isWaiting(const CScriptDebugThreadRecord& record)
{
    // A thread can have its running bit set and still make no progress, because it waits for a
    // lock or sleeps.
    return (record.flags & CScriptThread::TF_LOCKWAIT) || record.sleepMs > 0;
}

std::string threadLine(const CScriptDebugThreadRecord& record)
{
    std::string line = std::to_string(record.threadId) + ":" + record.name + " (" + functionName(record.thread) + ")";
    const bool running = (record.flags & CScriptThread::TF_RUNNING) != 0;
    // The speed is shown only for a running thread whose factor differs from 1, for example "
    // [x0.50]" for half speed.
    if (running && record.priorityFactor != 1.0f) {
        char factor[48];
        std::snprintf(factor, sizeof factor, " [x%.2f]", static_cast<double>(record.priorityFactor));
        line += factor;
    }
    if (!running)
        line += " - suspended";
    if (!record.status.empty())
        line += " - lock:" + record.status;
    return line + "\n";
}

}  // namespace

CDbgThreadsWindow::CDbgThreadsWindow(const CFont* font, CScriptDebugger* debugger, CDbgCodeWindow* codeWindow)
    : CTitledWindow(font), m_debugger(debugger), m_codeWindow(codeWindow)
{
    setTitle("threads");
    m_body->setGrowable();
    m_body->setCaretVisible(true);
    m_body->setView(new CTextContainerThreadsWindowView(*this));
    setView(new CDbgThreadsWindowView);
    setCtrl(new CDbgThreadsWindowCtrl);
}

void CDbgThreadsWindow::refresh()
{
    m_body->clear();
    m_records.clear();
    if (!m_debugger || !m_debugger->script)
        return;
    const int16_t runState = m_debugger->script->runState;
    // The dots advance every 250 ms and run from 0 to 7, so they start over every two seconds:
    // 1750 ms gives seven, 2000 ms none. In states other than running and paused the title stays
    // as it was.
    if (runState == CScript::RS_RUNNING)
        setTitle(("threads" + std::string((WindowEnvironment().timeMs() / 250) % 8, '.')).c_str());
    else if (runState == CScript::RS_PAUSED)
        setTitle("threads - PAUSED");
    CScriptDebugThreadRecord record;
    for (int32_t i = 0; m_debugger->getThreadRecord(i, record); ++i) {
        m_body->addText(threadLine(record).c_str());
        m_records.push_back(record);
    }
}

const CScriptDebugThreadRecord* CDbgThreadsWindow::selectedThread() const
{
    const int32_t line = m_body->highlightLine();
    if (line < 0 || line >= static_cast<int32_t>(m_records.size()))
        return nullptr;
    // The pointer leads into m_records and is not valid after the next refresh().
    return &m_records[static_cast<size_t>(line)];
}

int32_t CDbgThreadsWindow::clampIndex(int32_t index) const
{
    // std::clamp needs an upper bound not below the lower one, so the empty list is handled first.
    // With 3 records, 7 becomes 2 and -4 becomes 0.
    if (m_records.empty())
        return -1;
    return std::clamp(index, 0, static_cast<int32_t>(m_records.size()) - 1);
}

void CDbgThreadsWindow::selectThread(int32_t index)
{
    index = clampIndex(index);
    if (index < 0)
        return;
    m_body->setHighlightLine(index);
    if (m_debugger)
        m_debugger->selectedThreadId = static_cast<int32_t>(m_records[static_cast<size_t>(index)].threadId);
}

void CDbgThreadsWindow::toggleThreadRunning(int32_t index)
{
    index = clampIndex(index);
    if (index < 0 || !m_debugger || !m_debugger->script)
        return;
    // The thread is looked up again by id because the record is only a snapshot; a thread that has
    // ended since is not found and nothing happens.
    if (CScriptThread* thread = m_debugger->script->threads.findById(m_records[static_cast<size_t>(index)].threadId))
        thread->flags ^= CScriptThread::TF_RUNNING;
}

void CTextContainerThreadsWindowView::drawLineText(int32_t line, int32_t x, int32_t y)
{
    const char* text = visibleText(line);
    if (!text || !*text)
        return;
    const auto& records = m_threads.records();
    // The body may have a line without a record; such a line is drawn grey.
    const bool inRange = line >= 0 && line < static_cast<int32_t>(records.size());
    const bool active = inRange && (records[static_cast<size_t>(line)].flags & CScriptThread::TF_RUNNING) &&
                        !isWaiting(records[static_cast<size_t>(line)]);
    IWindowPresentation* p = WindowPresentation();
    if (!active) {
        p->setStyle(WPS_TEXT_GREY);
        p->drawText(text, x, y);
        return;
    }
    p->setStyle(WPS_TEXT);
    p->drawText(text, x, y);
    // Drawing the text a second time one pixel to the right makes it look bold.
    p->drawText(text, x + 1, y);
}

bool CDbgThreadsWindowCtrl::onInput(uint32_t windowHandle, uint32_t message, uint64_t wParam, int64_t lParam)
{
    auto* w = dynamic_cast<CDbgThreadsWindow*>(m_window);
    bool used = false;
    if (w && w->isActive() && message == WND_KEYDOWN) {
        const int32_t cursor = w->body().getCursorLine();
        if (wParam == platform::VK_RETURN) {
            used = true;
            if (cursor == w->body().highlightLine() && w->codeWindow()) {
                w->clearFlags(WF_ACTIVE);
                w->codeWindow()->setFlags(WF_ACTIVE);
            } else {
                // The selection has to come first, since followExecution() shows the position of
                // the thread selected in the debugger.
                w->selectThread(cursor);
                if (w->codeWindow())
                    w->codeWindow()->followExecution();
            }
        } else if (wParam == kKeyS) {
            // Acts on the cursor line, which need not be the highlighted thread.
            w->toggleThreadRunning(cursor);
            used = true;
        }
    }
    return CTitledWindowCtrl::onInput(windowHandle, message, wParam, lParam) || used;
}

}  // namespace zq
