// wctrl, wctrlEdit, wctrlCombo and wctrlListBox.

#include "tools/controls/wctrl.h"

#include <cstdlib>

#include "platform/window/winmsg.h"

namespace zq {

// Passes a dialog control's messages through a wrapper object and reports focus loss and selection
// changes to an owner window. init() must run first, because the other methods work on the window
// handle it stores and the back-end needs the wrapper registered. Each proc() reports what it has
// to, then hands the same message to the class's standard procedure. Texts, items and selections
// are read from the back-end at every call, never cached. On destruction the wrapper unregisters
// itself only while the back-end still names it, so a window taken over by another wrapper keeps
// that one.
wctrl::~wctrl()
{
    if (m_window && m_backend.wrapper(m_window) == this)
        m_backend.setWrapper(m_window, nullptr);
}

void wctrl::init(CtrlHandle window, CtrlHandle owner)
{
    m_window = window;
    m_owner = owner;
    m_backend.setWrapper(window, this);
}

_string wctrl::getText()
{
    return _string(m_backend.windowText(m_window).c_str());
}

int32_t wctrl::getInt()
{
    const std::string text = m_backend.windowText(m_window);
    // Parsing stops at the first character that is no digit: "12px" gives 12 and "abc" gives 0.
    return text.empty() ? 0 : int32_t(std::strtol(text.c_str(), nullptr, 10));
}

void wctrl::setText(_string text)
{
    m_backend.setWindowText(m_window, text.text());
}

int64_t wctrl::proc(const CtrlMessage& message)
{
    return defaultProc(message);
}

void wctrl::notifyOwner(const CtrlNotify& note)
{
    if (!m_owner)
        return;
    CtrlMessage message;
    message.message = kWmCtrlNotify;
    message.from = m_window;
    message.note = note;
    // Sent, so the owner has handled the record before the caller goes on.
    m_backend.send(m_owner, message);
}

void wctrl::postToOwner(const CtrlNotify& note)
{
    if (!m_owner)
        return;
    CtrlMessage message;
    message.message = kWmCtrlNotify;
    message.from = m_window;
    message.note = note;
    // Queued, so the owner handles it from the message loop, after the current message is done.
    m_backend.post(m_owner, message);
}

int64_t wctrlEdit::proc(const CtrlMessage& message)
{
    if (message.message == platform::WM_KILLFOCUS)
        notifyOwner(CtrlNotify::of(kCtrlNotifyFocusLost));
    return defaultProc(message);
}

int64_t wctrlCombo::proc(const CtrlMessage& message)
{
    // Focus loss is reported at once, but a selection change is posted, so the owner reads the
    // selection only after the standard procedure has run.
    if (message.message == platform::WM_KILLFOCUS)
        notifyOwner(CtrlNotify::of(kCtrlNotifyFocusLost));
    else if (message.message == platform::WM_COMMAND && message.key == kSelectionChangeCode)
        postToOwner(CtrlNotify::of(kCtrlNotifySelChange));
    return defaultProc(message);
}

void wctrlCombo::addText(const char* text)
{
    backend().addItem(window(), text ? text : "");
}

void wctrlCombo::addTexts(const std::vector<_string>& texts)
{
    for (const _string& text : texts)
        addText(text.text());
}

int32_t wctrlCombo::getSelection()
{
    return backend().currentItem(window());
}

void wctrlCombo::setSelection(int32_t index)
{
    backend().setCurrentItem(window(), index);
}

int32_t wctrlCombo::find(_string text)
{
    const int32_t count = backend().itemCount(window());
    // Whole texts are compared; among duplicates the lowest index wins.
    for (int32_t i = 0; i < count; ++i)
        if (backend().itemText(window(), i) == text.text())
            return i;
    return -1;
}

void wctrlCombo::clear()
{
    backend().clearItems(window());
}

int64_t wctrlListBox::proc(const CtrlMessage& message)
{
    if (message.message == platform::WM_COMMAND && message.key == kSelectionChangeCode)
        postToOwner(CtrlNotify::of(kCtrlNotifySelChange));
    return defaultProc(message);
}

void wctrlListBox::addText(const char* text)
{
    backend().addItem(window(), text ? text : "");
}

bool wctrlListBox::isSelected(int32_t index)
{
    return backend().itemSelected(window(), index);
}

void wctrlListBox::select(int32_t index)
{
    backend().setItemSelected(window(), index, true);
}

void wctrlListBox::deselect(int32_t index)
{
    backend().setItemSelected(window(), index, false);
}

std::vector<int32_t> wctrlListBox::getSelected()
{
    std::vector<int32_t> selected;
    const int32_t n = count();
    for (int32_t i = 0; i < n; ++i)
        if (isSelected(i))
            selected.push_back(i);
    return selected;
}

void wctrlListBox::selectAll(const std::vector<int32_t>& indices)
{
    // Adds to the selection: items selected before stay selected.
    for (int32_t index : indices)
        select(index);
}

int32_t wctrlListBox::find(const char* text)
{
    const int32_t n = count();
    // A null text looks for an empty item, matching addText(), which stores null as an empty text.
    for (int32_t i = 0; i < n; ++i)
        if (backend().itemText(window(), i) == (text ? text : ""))
            return i;
    return -1;
}

void wctrlListBox::clear()
{
    backend().clearItems(window());
}

int32_t wctrlListBox::count()
{
    return backend().itemCount(window());
}

_string wctrlListBox::textAt(int32_t index)
{
    if (index < 0 || index >= count())
        return _string("");
    return _string(backend().itemText(window(), index).c_str());
}

}  // namespace zq
