// The composed text windows: titled window, two text columns, titled columns.
#include "gui/textwindows/titledwindows.h"

namespace zq {

namespace {

// Places a freshly composed window at 0, 0 at its default size, laying out its children.
void layOutAtOrigin(CParentWindow& window)
{
    // Setting the sizes just read changes no number; the calls matter for the layout they cause,
    // so the children must already be added.
    window.setWidth(window.outerWidth());
    window.setHeight(window.outerHeight());
    window.setX(0);
    window.setY(0);
}

}  // namespace

CTitleBarWindow* NewTitleBar(const CFont* font)
{
    // The title bar gets a view but no controller, so it handles no keys of its own.
    auto* bar = new CTitleBarWindow(font);
    bar->setView(new CTitleBarWindowView);
    return bar;
}

CTextContainerWindow* NewTextWindow(const CFont* font)
{
    auto* window = new CTextContainerWindow(font);
    window->setView(new CTextContainerWindowView);
    window->setCtrl(new CTextContainerWindowCtrl);
    return window;
}

CTitledWindow::CTitledWindow(const CFont* font)
    : CParentWindow(kStacked, 1), m_titleBar(NewTitleBar(font)), m_body(NewTextWindow(font))
{
    // Sets the line limit and the content height before the body takes part in a layout.
    m_body->setMaxLines(kBodyLines);
    // The bar's height comes from its font through the single-line constructor, so it must exist
    // before this call.
    addChild(m_titleBar, m_titleBar->outerHeight(), true, true);
    addChild(m_body, 100, false, true);
    setView(new CTitledWindowView);
    setCtrl(new CTitledWindowCtrl);
    layOutAtOrigin(*this);
}

void CTitledWindow::setTitle(const char* text)
{
    // addText adds to the stored text, so the old title has to go first.
    m_titleBar->clear();
    m_titleBar->addText(text);
}

void CTitledWindow::addText(const char* text)
{
    m_body->addText(text);
}

CMultiTextContainerWindow::CMultiTextContainerWindow(const CFont* font) : CParentWindow(0, 1)
{
    // The loop variable is a reference to the pointer, so the assignment fills the member array; a
    // copy would leave the members unset.
    for (CTextContainerWindow*& column : m_columns) {
        column = NewTextWindow(font);
        addChild(column, 100, false, true);
    }
    setView(new CMultiTextContainerWindowView);
    setCtrl(new CMultiTextContainerWindowCtrl);
    layOutAtOrigin(*this);
}

CTitledMTCWindow::CTitledMTCWindow(const CFont* font)
    : CParentWindow(kStacked, 1), m_titleBar(NewTitleBar(font)), m_columns(new CMultiTextContainerWindow(font))
{
    addChild(m_titleBar, m_titleBar->outerHeight(), true, true);
    // The columns window has already laid out its own children in its constructor; here it is
    // added as a single child below the title bar.
    addChild(m_columns, 100, false, true);
    setView(new CTitledMTCWindowView);
    setCtrl(new CTitledMTCWindowCtrl);
    // Comes last, when both children are in place.
    layOutAtOrigin(*this);
}

void CTitledMTCWindow::setTitle(const char* text)
{
    m_titleBar->clear();
    m_titleBar->addText(text);
}

}  // namespace zq
