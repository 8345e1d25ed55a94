#pragma once
// The fixture of the widget behaviour tests: scripted actions that count their runs by name
// ("a()" to "d()"), the block fonts of TestFonts as every caption font (font 0: characters 6
// pixels wide, lines 10 high), the fake clipboard and a clean focus.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "gui/tests/testfonts.h"
#include "gui/widgets/guistate.h"
#include "gui/widgets/widget.h"
#include "platform/window/clipboard.h"
#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/script.h"

namespace zq::test {

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_runs.clear();
        m_script.addCommand("a", &WidgetTest::count<'a'>, false);
        m_script.addCommand("b", &WidgetTest::count<'b'>, false);
        m_script.addCommand("c", &WidgetTest::count<'c'>, false);
        m_script.addCommand("d", &WidgetTest::count<'d'>, false);
        g_guiState.scriptParent = m_script.threads.create("_mainThread");
        for (int32_t id = 0; id < GuiState::kFontCount; ++id)
            g_guiState.setFont(id, fonts.font(0));
        g_guiState.setFocused(nullptr);
        g_guiState.clock = 0;
        g_guiState.frameMs = 0;
        platform::setClipboard(&clipboard);
    }
    void TearDown() override
    {
        platform::setClipboard(nullptr);
        g_guiState.setFocused(nullptr);
        for (int32_t id = 0; id < GuiState::kFontCount; ++id)
            g_guiState.setFont(id, nullptr);
        g_guiState.scriptParent = nullptr;
        g_guiState.clock = 0;
    }

    // How often the action command ran.
    static int32_t runs(const std::string& name) { return s_runs[name]; }

    static GuiEvent ev(int32_t type, int32_t a = 0, int32_t b = 0, int32_t c = 0) { return GuiEvent{type, a, b, c}; }
    // A press and a release at the point.
    static void click(Widget& widget, int32_t x, int32_t y)
    {
        widget.handleEvent(ev(GUI_EV_MOVE, x, y));
        widget.handleEvent(ev(GUI_EV_DOWN, x, y));
        widget.handleEvent(ev(GUI_EV_UP, x, y));
    }

    TestFonts fonts;
    platform::FakeClipboard clipboard;

private:
    template <char Name>
    static bool count(CScriptVar*, CScript*, CScriptLine*, int16_t op)
    {
        if (op == SCRIPT_OP_RUN)
            ++s_runs[std::string(1, Name)];
        return true;
    }

    CScript m_script;
    static inline std::map<std::string, int32_t> s_runs;
};

}  // namespace zq::test
