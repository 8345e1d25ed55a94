#pragma once
// The composed text windows: a text window under a title bar (CTitledWindow), two text columns
// side by side (CMultiTextContainerWindow) and the two columns under a title bar
// (CTitledMTCWindow). Their views and controllers draw and route as a parent window does.

#include <cstdint>

#include "gui/textwindows/singlelinewindows.h"
#include "gui/windows/parentwindow.h"

namespace zq {

class CTitledWindow : public CParentWindow {
public:
    static constexpr int32_t kBodyLines = 50;

    explicit CTitledWindow(const CFont* font);

    // Clears the title bar and writes the text into it.
    virtual void setTitle(const char* text);
    // Appends to the body.
    virtual void addText(const char* text);

    CTitleBarWindow& titleBar() { return *m_titleBar; }
    CTextContainerWindow& body() { return *m_body; }

protected:
    CTitleBarWindow* m_titleBar;
    CTextContainerWindow* m_body;
};

class CMultiTextContainerWindow : public CParentWindow {
public:
    explicit CMultiTextContainerWindow(const CFont* font);

    CTextContainerWindow& column(int32_t index) { return *m_columns[index == 0 ? 0 : 1]; }

private:
    CTextContainerWindow* m_columns[2];
};

class CTitledMTCWindow : public CParentWindow {
public:
    explicit CTitledMTCWindow(const CFont* font);

    virtual void setTitle(const char* text);

    CTitleBarWindow& titleBar() { return *m_titleBar; }
    CMultiTextContainerWindow& columns() { return *m_columns; }

protected:
    CTitleBarWindow* m_titleBar;
    CMultiTextContainerWindow* m_columns;
};

class CTitledWindowView : public CParentWindowView {
};
class CTitledWindowCtrl : public CParentWindowCtrl {
};
class CMultiTextContainerWindowView : public CParentWindowView {
};
class CMultiTextContainerWindowCtrl : public CParentWindowCtrl {
};
class CTitledMTCWindowView : public CParentWindowView {
};
class CTitledMTCWindowCtrl : public CParentWindowCtrl {
};

// A title bar with its view, as the composed windows make it.
CTitleBarWindow* NewTitleBar(const CFont* font);
// A text window with the base text view and controller.
CTextContainerWindow* NewTextWindow(const CFont* font);

}  // namespace zq
