// Widgets and panels: layout, hit test, the event model, focus, lookup, scripted actions, sounds
// and the button, label and check box behaviour.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/widgets/buttonwidget.h"
#include "gui/widgets/guistate.h"
#include "gui/widgets/panelwidget.h"
#include "gui/tests/guifolder.h"
#include "zqgen_lib/io/datastream.h"
#include "zqgen_lib/messaging/messagebus.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/program/scriptcommandset.h"

namespace zq {
namespace {

int g_hits = 0;
std::function<void()> g_clicked;

// A parent script with the command "hit()" that counts its calls and "swap()" that runs
// g_clicked; actions are linked to it.
class ActionParent {
public:
    ActionParent()
    {
        m_script.addCommand("hit", [](CScriptVar*, CScript*, CScriptLine*, int16_t op) {
            if (op == SCRIPT_OP_RUN)
                ++g_hits;
            return true;
        }, false);
        m_script.addCommand("swap", [](CScriptVar*, CScript*, CScriptLine*, int16_t op) {
            if (op == SCRIPT_OP_RUN && g_clicked)
                g_clicked();
            return true;
        }, false);
        g_guiState.scriptParent = m_script.threads.create("_mainThread");
        g_hits = 0;
    }
    ~ActionParent() { g_guiState.scriptParent = nullptr; }

private:
    CScript m_script;
};

// Records the interface sounds posted on the event-sound type.
class SoundRecorder {
public:
    SoundRecorder()
    {
        _message::getInstance().dispatchAll(kGuiSoundMessageType);
        s_sounds = &sounds;
        _message::getInstance().addListener(kGuiSoundMessageType, &SoundRecorder::listen);
    }
    ~SoundRecorder()
    {
        _message::getInstance().removeListener(kGuiSoundMessageType, &SoundRecorder::listen, nullptr);
        s_sounds = nullptr;
    }
    std::vector<int32_t> take()
    {
        _message::getInstance().dispatchAll(kGuiSoundMessageType);
        std::vector<int32_t> out;
        out.swap(sounds);
        return out;
    }
    std::vector<int32_t> sounds;

private:
    static int32_t listen(int32_t, _datastream& payload, void*)
    {
        int32_t number = 0;
        payload >> number;
        if (s_sounds)
            s_sounds->push_back(number);
        return 0;
    }
    static inline std::vector<int32_t>* s_sounds = nullptr;
};

GuiEvent ev(int32_t type, int32_t a = 0, int32_t b = 0)
{
    return GuiEvent{type, a, b, 0};
}

TEST(Widgets, LayoutByModes)
{
    PanelWidget parent("p", 100, 0, 200, 400);
    parent.layout(nullptr);
    struct Case {
        int32_t xMode, yMode, wMode, hMode;
        float dx, dy, dw, dh;
        float x, y, w, h;
    };
    const Case cases[] = {
        {3, 0, 0, 0, 0, 0, 50, 10, 175, 0, 50, 10},         // centred in a panel at 100, 200 wide
        {4, 4, 0, 0, -100, -100, 50, 20, 250, 380, 50, 20},  // right and bottom edge on the parent's
        {1, 1, 1, 1, 10, 50, 50, 25, 120, 200, 100, 100},
        {2, 2, 2, 2, 10, 20, -20, -40, 310, 420, 180, 360},  // right-aligned by the design width
        {0, 0, 0, 0, 5, 6, 7, 8, 105, 6, 7, 8},
        {0, 0, 1, 0, 0, 0, 33, 1, 100, 0, 66, 1},  // percent sizes round down
    };
    for (const Case& c : cases) {
        LabelWidget w("w", c.dx, c.dy, c.dw, c.dh, "");
        w.setModes(c.xMode, c.yMode, c.wMode, c.hMode);
        w.layout(&parent);
        EXPECT_FLOAT_EQ(w.screenX(), c.x) << c.xMode;
        EXPECT_FLOAT_EQ(w.screenY(), c.y) << c.yMode;
        EXPECT_FLOAT_EQ(w.screenWidth(), c.w) << c.wMode;
        EXPECT_FLOAT_EQ(w.screenHeight(), c.h) << c.hMode;
    }
}

TEST(Widgets, HitTestIncludesTopLeftEdgesOnly)
{
    LabelWidget w("w", 10, 20, 30, 40, "");
    w.layout(nullptr);
    EXPECT_TRUE(w.contains(10, 20));
    EXPECT_TRUE(w.contains(39.5f, 59.5f));
    EXPECT_FALSE(w.contains(40, 30));
    EXPECT_FALSE(w.contains(20, 60));
    EXPECT_FALSE(w.contains(9.9f, 30));
}

TEST(Widgets, ButtonClicksWithSoundsAndRunsItsAction)
{
    test::GuiFolder folder;
    ActionParent parent;
    SoundRecorder sounds;
    ButtonWidget b("b", 0, 0, 100, 20, "Go");
    b.setAction(ACTION_CLICK, "hit();");
    b.layout(nullptr);

    EXPECT_TRUE(b.handleEvent(ev(GUI_EV_MOVE, 10, 10)));
    EXPECT_TRUE(b.isHovered());
    EXPECT_EQ(sounds.take(), std::vector<int32_t>{GUI_SOUND_ENTER});
    b.handleEvent(ev(GUI_EV_DOWN, 10, 10));
    EXPECT_TRUE(b.isPressed());
    b.handleEvent(ev(GUI_EV_UP, 10, 10));
    EXPECT_FALSE(b.isPressed());
    EXPECT_EQ(g_hits, 1);
    EXPECT_EQ(sounds.take(), std::vector<int32_t>{GUI_SOUND_CLICK});

    // Pressed outside, released inside: a click with its sound, but no action.
    b.handleEvent(ev(GUI_EV_DOWN, 200, 10));
    b.handleEvent(ev(GUI_EV_UP, 10, 10));
    EXPECT_EQ(g_hits, 1);
    EXPECT_EQ(sounds.take(), std::vector<int32_t>{GUI_SOUND_CLICK});
    // Released outside: no click at all.
    b.handleEvent(ev(GUI_EV_DOWN, 10, 10));
    b.handleEvent(ev(GUI_EV_UP, 200, 10));
    EXPECT_EQ(g_hits, 1);
    EXPECT_TRUE(sounds.take().empty());

    // A double click without a double-click action runs the click action; the release after it
    // runs nothing, as no press came before it.
    b.handleEvent(ev(GUI_EV_MOVE, 10, 10));
    b.handleEvent(ev(GUI_EV_DOUBLE_CLICK, 10, 10));
    EXPECT_EQ(g_hits, 2);
    b.handleEvent(ev(GUI_EV_UP, 10, 10));
    EXPECT_EQ(g_hits, 2);
    EXPECT_FALSE(folder.exists("GUI\\script_error.txt"));
}

TEST(Widgets, LabelNeverRunsItsActionAndCheckBoxToggles)
{
    test::GuiFolder folder;
    ActionParent parent;
    SoundRecorder sounds;
    LabelWidget label("l", 0, 0, 100, 20, "text");
    label.setAction(ACTION_CLICK, "hit();");
    label.setAction(ACTION_ENTER, "hit();");
    label.layout(nullptr);
    for (int32_t type : {GUI_EV_MOVE, GUI_EV_DOWN, GUI_EV_UP, GUI_EV_DOUBLE_CLICK})
        EXPECT_TRUE(label.handleEvent(ev(type, 5, 5)));
    EXPECT_EQ(g_hits, 0);
    EXPECT_TRUE(sounds.take().empty());
    EXPECT_EQ(label.fontDef().id, 4);
    EXPECT_EQ(label.fontDef().color.colors[0], 0xFF00FF00u);

    CheckBoxWidget box("c", 0, 0, 20, 20, "check");
    box.setAction(ACTION_CLICK, "hit();");
    box.layout(nullptr);
    box.handleEvent(ev(GUI_EV_MOVE, 5, 5));
    box.handleEvent(ev(GUI_EV_DOWN, 5, 5));
    EXPECT_FALSE(box.handleEvent(ev(GUI_EV_UP, 5, 5))) << "the release that toggles is taken";
    EXPECT_TRUE(box.checked);
    EXPECT_EQ(g_hits, 1);
    EXPECT_EQ(sounds.take(), (std::vector<int32_t>{GUI_SOUND_ENTER, GUI_SOUND_TOGGLE}));
    // A click sent while the pointer is elsewhere does not toggle, but still sounds.
    box.handleEvent(ev(GUI_EV_MOVE, 50, 50));
    EXPECT_TRUE(box.handleEvent(ev(GUI_EV_CLICK, 50, 50)));
    EXPECT_TRUE(box.checked);
    EXPECT_EQ(sounds.take(), (std::vector<int32_t>{GUI_SOUND_AWAY, GUI_SOUND_TOGGLE}));
}

TEST(Widgets, ActionThatDoesNotCompileWritesTheErrorFile)
{
    test::GuiFolder folder;
    ActionParent parent;
    ButtonWidget b("broken", 0, 0, 10, 10, "");
    EXPECT_FALSE(b.compileScriptedAction(ACTION_CLICK, "this is no script ((("));
    const std::string text = folder.read("GUI\\script_error.txt");
    EXPECT_EQ(text.rfind("Error compiling scripted action for widget 'broken' : ", 0), 0u) << text;
    b.layout(nullptr);
    b.handleEvent(ev(GUI_EV_DOWN, 1, 1));
    b.handleEvent(ev(GUI_EV_UP, 1, 1));  // the failed script runs nothing
    EXPECT_EQ(g_hits, 0);
}

TEST(Widgets, PanelRoutesEventsBackToFrontAndFindsChildren)
{
    PanelWidget root("root", 0, 0, 400, 300);
    auto inner = std::make_unique<PanelWidget>("Inner", 0, 0, 400, 300);
    inner->addChild(std::make_unique<ButtonWidget>("Deep", 0, 0, 50, 50, ""));
    root.addChild(std::make_unique<ButtonWidget>("first", 0, 0, 100, 100, ""));
    root.addChild(std::make_unique<ButtonWidget>("second", 0, 0, 100, 100, ""));
    root.addChild(std::move(inner));
    root.addChild(std::make_unique<PlaceholderWidget>("drop", 0, 0, 10, 10, WIDGET_DROPDOWNLIST));
    ASSERT_EQ(root.getChildCount(), 4u);
    EXPECT_EQ(root.getChild(0)->name(), "Inner");
    EXPECT_EQ(root.getChild(3)->name(), "drop");
    EXPECT_EQ(root.getChild(4), nullptr);
    root.layoutTree(nullptr);

    EXPECT_EQ(root.findChild("SECOND"), root.getChild(1));
    EXPECT_EQ(root.findChild("inner.deep")->name(), "Deep");
    EXPECT_EQ(root.findChild("first.x"), nullptr);
    EXPECT_EQ(root.findChild("none"), nullptr);

    auto* first = static_cast<ButtonWidget*>(root.getChild(2));
    auto* second = static_cast<ButtonWidget*>(root.getChild(1));
    // A press or click event taken by the first button in event order ends the walk.
    EXPECT_FALSE(root.handleEvent(ev(GUI_EV_DOWN, 10, 10)));
    EXPECT_TRUE(first->isPressed());
    EXPECT_FALSE(second->isPressed());
    EXPECT_FALSE(root.handleEvent(ev(GUI_EV_CLICK, 10, 10)));
    // Moves go to every child, hovered or not; a wheel outside the panel reaches none.
    root.handleEvent(ev(GUI_EV_MOVE, 10, 10));
    EXPECT_TRUE(first->isHovered());
    EXPECT_TRUE(second->isHovered());
    EXPECT_TRUE(root.handleEvent(ev(GUI_EV_WHEEL, 500, 10)));
    EXPECT_TRUE(first->isHovered());
}

// A button whose panel the pointer leaves through the panel's edge stops being hovered and sounds
// its leaving, whatever lies beyond the edge: the outer panel, or nothing at all.
TEST(Widgets, PointerLeavingAPanelLeavesItsButton)
{
    SoundRecorder sounds;
    PanelWidget root("root", 0, 0, 400, 300);
    auto menu = std::make_unique<PanelWidget>("menu", 100, 100, 200, 100);
    menu->addChild(std::make_unique<ButtonWidget>("go", 0, 0, 200, 40, ""));
    root.addChild(std::move(menu));
    root.layoutTree(nullptr);
    auto* go = static_cast<ButtonWidget*>(root.findChild("menu.go"));
    ASSERT_NE(go, nullptr);
    ASSERT_FLOAT_EQ(go->screenX(), 100.0f);

    struct Exit {
        const char* where;
        int32_t x, y;
    };
    const Exit exits[] = {
        {"into the outer panel, left of the menu", 60, 120},
        {"into the outer panel, above the menu", 150, 80},
        {"out of every panel", 600, 120},
        {"out of every panel, far up", 150, -50},
    };
    for (const Exit& exit : exits) {
        root.handleEvent(ev(GUI_EV_MOVE, 150, 120));
        ASSERT_TRUE(go->isHovered()) << exit.where;
        EXPECT_EQ(sounds.take(), std::vector<int32_t>{GUI_SOUND_ENTER}) << exit.where;
        EXPECT_TRUE(root.handleEvent(ev(GUI_EV_MOVE, exit.x, exit.y)));
        EXPECT_FALSE(go->isHovered()) << exit.where;
        EXPECT_EQ(sounds.take(), std::vector<int32_t>{GUI_SOUND_AWAY}) << exit.where;
    }
    // Moves beyond the edge of a button that is not hovered change nothing.
    root.handleEvent(ev(GUI_EV_MOVE, 600, 130));
    EXPECT_TRUE(sounds.take().empty());
}

// A press and release on a button (or check box) end there: what lies behind it, in the same panel
// or in a panel the click shows, neither clicks, sounds nor stays pressed.
TEST(Widgets, ReleaseOnAButtonReachesNothingBehindIt)
{
    test::GuiFolder folder;
    ActionParent parent;
    SoundRecorder sounds;
    PanelWidget root("root", 0, 0, 400, 300);
    // As in a description file, the first child lies on top and sees events first: "front", then
    // "behind" (the menu the front's button shows), then "under", a button beneath everything.
    auto front = std::make_unique<PanelWidget>("front", 0, 0, 200, 200);
    front->addChild(std::make_unique<ButtonWidget>("back", 0, 0, 100, 40, ""));
    front->addChild(std::make_unique<CheckBoxWidget>("box", 0, 100, 40, 40, ""));
    root.addChild(std::move(front));
    auto behind = std::make_unique<PanelWidget>("behind", 0, 0, 200, 200);
    behind->addChild(std::make_unique<ButtonWidget>("quit", 0, 0, 100, 40, ""));
    behind->hide();
    root.addChild(std::move(behind));
    root.addChild(std::make_unique<ButtonWidget>("under", 0, 0, 300, 300, ""));
    root.layoutTree(nullptr);
    Widget* under = root.findChild("under");
    Widget* quit = root.findChild("behind.quit");
    Widget* back = root.findChild("front.back");
    auto* box = static_cast<CheckBoxWidget*>(root.findChild("front.box"));
    ASSERT_TRUE(under && quit && back && box);
    under->setAction(ACTION_CLICK, "hit();");
    quit->setAction(ACTION_CLICK, "hit();");
    g_clicked = [&] {
        root.findChild("front")->hide();
        root.findChild("behind")->show();
    };
    back->setAction(ACTION_CLICK, "swap();");

    // Back: its click shows the menu behind, whose button lies under the pointer.
    root.handleEvent(ev(GUI_EV_MOVE, 10, 10));
    sounds.take();
    EXPECT_FALSE(root.handleEvent(ev(GUI_EV_DOWN, 10, 10)));
    EXPECT_TRUE(back->isPressed());
    EXPECT_FALSE(under->isPressed());
    EXPECT_FALSE(root.handleEvent(ev(GUI_EV_UP, 10, 10)));
    EXPECT_TRUE(root.findChild("behind")->isVisible());
    EXPECT_FALSE(root.findChild("front")->isVisible());
    EXPECT_FALSE(quit->isPressed());
    EXPECT_EQ(g_hits, 0);
    EXPECT_EQ(sounds.take(), std::vector<int32_t>{GUI_SOUND_CLICK});

    // The check box over the button beneath: it toggles, the button does nothing.
    root.findChild("behind")->hide();
    root.findChild("front")->show();
    root.handleEvent(ev(GUI_EV_MOVE, 10, 110));
    sounds.take();
    EXPECT_FALSE(root.handleEvent(ev(GUI_EV_DOWN, 10, 110)));
    EXPECT_FALSE(root.handleEvent(ev(GUI_EV_UP, 10, 110)));
    EXPECT_TRUE(box->checked);
    EXPECT_FALSE(under->isPressed());
    EXPECT_EQ(g_hits, 0);
    EXPECT_EQ(sounds.take(), std::vector<int32_t>{GUI_SOUND_TOGGLE});

    // Where nothing lies in front of it, the button beneath takes its own click.
    root.handleEvent(ev(GUI_EV_MOVE, 250, 250));
    sounds.take();
    root.handleEvent(ev(GUI_EV_DOWN, 250, 250));
    EXPECT_FALSE(root.handleEvent(ev(GUI_EV_UP, 250, 250)));
    EXPECT_EQ(g_hits, 1);
    EXPECT_EQ(sounds.take(), std::vector<int32_t>{GUI_SOUND_CLICK});
    g_clicked = nullptr;
}

TEST(Widgets, FocusMovesBetweenTextInputsAndTooltipsNeedText)
{
    PanelWidget root("root", 0, 0, 400, 300);
    root.addChild(std::make_unique<PlaceholderWidget>("a", 0, 0, 10, 10, WIDGET_TEXTINPUT));
    root.addChild(std::make_unique<ButtonWidget>("b", 0, 0, 10, 10, ""));
    root.addChild(std::make_unique<PlaceholderWidget>("c", 0, 0, 10, 10, WIDGET_TEXTINPUT));
    g_guiState.setFocused(nullptr);
    ASSERT_TRUE(root.focusNext());
    EXPECT_EQ(g_guiState.focused(), root.getChild(2));
    ASSERT_TRUE(root.focusNext());
    EXPECT_EQ(g_guiState.focused(), root.getChild(0));

    root.layoutTree(nullptr);
    g_guiState.setTooltipWidget(nullptr);
    root.handleEvent(ev(GUI_EV_MOVE, 5, 5));
    EXPECT_EQ(g_guiState.tooltipWidget(), nullptr);
    root.getChild(1)->setTooltip("tip");
    root.handleEvent(ev(GUI_EV_MOVE, 6, 6));
    EXPECT_EQ(g_guiState.tooltipWidget(), root.getChild(1));
    g_guiState.setFocused(nullptr);
    g_guiState.setTooltipWidget(nullptr);
}

TEST(Widgets, IdsNeverComeBack)
{
    int32_t oldId = 0;
    {
        LabelWidget w("w", 0, 0, 1, 1, "");
        oldId = w.id();
        EXPECT_EQ(g_guiState.widget(oldId), &w);
        g_guiState.setFocused(&w);
    }
    EXPECT_EQ(g_guiState.widget(oldId), nullptr);
    EXPECT_EQ(g_guiState.focused(), nullptr) << "a deleted widget is never reached";
    LabelWidget next("n", 0, 0, 1, 1, "");
    EXPECT_GT(next.id(), oldId);
    g_guiState.setFocused(nullptr);
}

}  // namespace
}  // namespace zq
