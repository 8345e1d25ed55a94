#pragma once
// wctrl and its plain subclasses: wrappers of the edit controls, combo boxes and list boxes of
// the editor dialogs. Each wraps one control window, takes its messages first and reports focus
// loss and selection changes to an owner window with kWmCtrlNotify records.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/controls/controlbackend.h"
#include "zqgen_lib/text/string.h"

namespace zq {

class wctrl {
public:
    explicit wctrl(IControlBackend& backend) : m_backend(backend) {}
    wctrl(const wctrl&) = delete;
    wctrl& operator=(const wctrl&) = delete;
    virtual ~wctrl();

    // Wraps the window: keeps it and the owner (0: no notifications) and takes its messages.
    virtual void init(CtrlHandle window, CtrlHandle owner);
    virtual _string getText();
    // The window text as a decimal integer; 0 when empty.
    virtual int32_t getInt();
    virtual void setText(_string text);

    // The window's procedure: the wrapper's handling, ending in the class's standard procedure.
    virtual int64_t proc(const CtrlMessage& message);

    CtrlHandle window() const { return m_window; }
    CtrlHandle owner() const { return m_owner; }

protected:
    // Sends or posts a record to the owner, when there is one.
    void notifyOwner(const CtrlNotify& note);
    void postToOwner(const CtrlNotify& note);
    int64_t defaultProc(const CtrlMessage& message) { return m_backend.defaultProc(m_window, message); }
    IControlBackend& backend() { return m_backend; }

private:
    IControlBackend& m_backend;
    CtrlHandle m_window = 0;
    CtrlHandle m_owner = 0;
};

class wctrlEdit : public wctrl {
public:
    using wctrl::wctrl;
    int64_t proc(const CtrlMessage& message) override;
};

class wctrlCombo : public wctrl {
public:
    using wctrl::wctrl;
    int64_t proc(const CtrlMessage& message) override;

    void addText(const char* text);
    void addTexts(const std::vector<_string>& texts);
    int32_t getSelection();
    void setSelection(int32_t index);
    // The index of the text; -1 when absent.
    int32_t find(_string text);
    void clear();
};

class wctrlListBox : public wctrl {
public:
    using wctrl::wctrl;
    int64_t proc(const CtrlMessage& message) override;

    void addText(const char* text);
    bool isSelected(int32_t index);
    void select(int32_t index);
    void deselect(int32_t index);
    std::vector<int32_t> getSelected();
    void selectAll(const std::vector<int32_t>& indices);
    // The index of the text; -1 when absent.
    int32_t find(const char* text);
    void clear();
    int32_t count();
    // The text of an index; empty for an index the box does not hold.
    _string textAt(int32_t index);
};

}  // namespace zq
