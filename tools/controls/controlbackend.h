#pragma once
// The control back-end under the editor-dialog control wrappers: window texts, items of combo and
// list boxes, selections, the cells of report-style list views, in-place editor windows, focus
// and message delivery. The wrappers keep the Win32 message numbers and virtual-key codes; their
// notifications to an owner window are value records carried by the message 0x401.

#include <cstdint>
#include <string>
#include <vector>

namespace zq {

class wctrl;

// A control window; 0 is no window.
using CtrlHandle = int32_t;

// Messages the wrappers handle beside those of platform/window/winmsg.h.
inline constexpr uint32_t kWmGetDlgCode = 0x0087;
inline constexpr uint32_t kWmHScroll = 0x0114;
inline constexpr uint32_t kWmVScroll = 0x0115;
inline constexpr uint32_t kWmDropFiles = 0x0233;
// The wrappers' private message (WM_USER + 1): a notification record for the owner.
inline constexpr uint32_t kWmCtrlNotify = 0x0401;
// The dialog code of controls that ask for every key.
inline constexpr int64_t kDlgcWantAllKeys = 0x0004;
// The command notification code of a changed selection (list and combo boxes).
inline constexpr int32_t kSelectionChangeCode = 1;

// Notification codes.
inline constexpr int32_t kCtrlNotifySelChange = 0x101;   // a list or combo box changed its selection
inline constexpr int32_t kCtrlNotifyFocusLost = 0x102;   // the control lost the focus
inline constexpr int32_t kCtrlNotifyReposition = 0x103;  // the list view scrolled: editors move back
inline constexpr int32_t kCtrlNotifyCellEdited = 0x1000; // a = column, b = row, text = the new text

// A notification record: a value, copied with its message, so nobody frees it.
struct CtrlNotify {
    int32_t code = 0;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    std::string text;
    static CtrlNotify of(int32_t code)
    {
        CtrlNotify note;
        note.code = code;
        return note;
    }
    bool operator==(const CtrlNotify&) const = default;
};

// One message to a control or an owner window.
struct CtrlMessage {
    uint32_t message = 0;
    // WM_KEYDOWN: the virtual key; WM_CHAR: the character; WM_COMMAND: the notification code.
    int32_t key = 0;
    // Mouse messages and dropped files: the point in the window's client area.
    int32_t x = 0;
    int32_t y = 0;
    // Dropped files: their names.
    std::vector<std::string> files;
    // The control a notification comes from, and the record.
    CtrlHandle from = 0;
    CtrlNotify note;
};

struct CtrlRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const CtrlRect&) const = default;
};

// A list-view cell; row -1 where no row was hit.
struct CtrlCell {
    int32_t column = -1;
    int32_t row = -1;
};

// The kinds of in-place editor windows.
enum class CtrlEditorKind { Edit, Combo, ListBox, ListView };

// List-view extended styles.
inline constexpr uint32_t kLvFullRowSelect = 0x20;
inline constexpr uint32_t kLvGridLines = 0x01;

class IControlBackend {
public:
    virtual ~IControlBackend() = default;

    // Windows.
    virtual std::string windowText(CtrlHandle window) = 0;
    virtual void setWindowText(CtrlHandle window, const std::string& text) = 0;
    // The wrapper kept in the window's user data (messages to the window go to its procedure).
    virtual void setWrapper(CtrlHandle window, wctrl* wrapper) = 0;
    virtual wctrl* wrapper(CtrlHandle window) = 0;
    // The standard procedure of the window's class.
    virtual int64_t defaultProc(CtrlHandle window, const CtrlMessage& message) = 0;
    // Delivers a message now, or queues it for the message loop.
    virtual int64_t send(CtrlHandle to, const CtrlMessage& message) = 0;
    virtual void post(CtrlHandle to, const CtrlMessage& message) = 0;
    virtual bool keyHeld(int32_t virtualKey) = 0;
    // A child editor window over the rectangle (in the parent's client area), in the parent's font.
    virtual CtrlHandle createEditor(CtrlHandle parent, CtrlEditorKind kind, const CtrlRect& rect) = 0;
    virtual void destroy(CtrlHandle window) = 0;
    virtual void move(CtrlHandle window, const CtrlRect& rect) = 0;
    virtual std::vector<CtrlHandle> children(CtrlHandle window) = 0;
    // Moves the focus; the window that had it receives WM_KILLFOCUS.
    virtual void setFocus(CtrlHandle window) = 0;
    virtual void setCaretToEnd(CtrlHandle edit) = 0;

    // Items of combo and list boxes.
    virtual int32_t addItem(CtrlHandle box, const std::string& text) = 0;
    virtual int32_t itemCount(CtrlHandle box) = 0;
    // The text of an item; empty for an index the box does not hold.
    virtual std::string itemText(CtrlHandle box, int32_t index) = 0;
    virtual void clearItems(CtrlHandle box) = 0;
    // The selected item of a combo box; -1 for none.
    virtual int32_t currentItem(CtrlHandle box) = 0;
    virtual void setCurrentItem(CtrlHandle box, int32_t index) = 0;
    // The selection of a multi-select list box.
    virtual bool itemSelected(CtrlHandle box, int32_t index) = 0;
    virtual void setItemSelected(CtrlHandle box, int32_t index, bool selected) = 0;

    // Report-style list views.
    virtual void insertColumn(CtrlHandle view, int32_t index, const std::string& title, int32_t width) = 0;
    virtual void deleteColumn(CtrlHandle view, int32_t index) = 0;
    virtual int32_t columnCount(CtrlHandle view) = 0;
    virtual int32_t columnWidth(CtrlHandle view, int32_t column) = 0;
    virtual void setColumnWidth(CtrlHandle view, int32_t column, int32_t width) = 0;
    virtual int32_t rowCount(CtrlHandle view) = 0;
    virtual void insertRow(CtrlHandle view, int32_t index, int32_t param) = 0;
    virtual void sortRowsByParam(CtrlHandle view) = 0;
    virtual void deleteRow(CtrlHandle view, int32_t row) = 0;
    virtual void deleteAllRows(CtrlHandle view) = 0;
    virtual std::string cellText(CtrlHandle view, int32_t column, int32_t row) = 0;
    virtual void setCellText(CtrlHandle view, int32_t column, int32_t row, const std::string& text) = 0;
    virtual bool rowSelected(CtrlHandle view, int32_t row) = 0;
    virtual void setRowSelected(CtrlHandle view, int32_t row, bool selected) = 0;
    virtual void setRowChecked(CtrlHandle view, int32_t row, bool checked) = 0;
    virtual void redrawRows(CtrlHandle view, int32_t first, int32_t last) = 0;
    virtual void scroll(CtrlHandle view, int32_t dx, int32_t dy) = 0;
    virtual void setExtendedStyle(CtrlHandle view, uint32_t style) = 0;
    // The label rectangle of a cell in the view's client area.
    virtual CtrlRect cellRect(CtrlHandle view, int32_t column, int32_t row) = 0;
    virtual CtrlCell hitTest(CtrlHandle view, int32_t x, int32_t y) = 0;
    // Paints a frame while the view paints.
    virtual void drawFrame(CtrlHandle view, const CtrlRect& rect) = 0;
};

}  // namespace zq
