// The window library's core: child layout, scrolling, activation, input routing, commands up.
#include <gtest/gtest.h>

#include <string>

#include "gui/tests/fakepresentation.h"
#include "gui/windows/parentwindow.h"

namespace zq {
namespace {

// Counts the messages it gets and the commands passed up to it.
class CountingCtrl : public CWindowCtrl {
public:
    // The answer is what onInput returns, so a test can play a child that uses a message or one
    // that leaves it.
    explicit CountingCtrl(bool answer = false) : m_answer(answer) {}
    bool onInput(uint32_t, uint32_t, uint64_t, int64_t) override
    {
        ++messages;
        return m_answer;
    }
    bool onChildCommand(const char* text) override
    {
        // Commands are joined without a separator, so a command passed up twice would show as
        // "gogo".
        commands += text;
        return true;
    }
    int messages = 0;
    std::string commands;

private:
    bool m_answer;
};

// One layout to try: the extent is the parent's size along the layout axis, and placed lists the
// expected result in child order.
struct LayoutCase {
    uint16_t orientation;
    int32_t extent;
    std::vector<std::pair<int32_t, bool>> children;  // size, fixed
    std::vector<std::pair<int32_t, int32_t>> placed;  // start, size along the layout axis
};

TEST(ParentWindow, LaysChildrenOutByFixedSizesAndWeights)
{
    // Gaps and fixed sizes come off first, then weights share the rest. In the third case 100 - 2
    // - 10 = 88 is split 1 to 3 into 22 and 66, starting at 11 and 11 + 22 + 1 = 34. In the
    // second, a lone weight takes all 79 pixels left, whatever its number.
    const LayoutCase cases[] = {
        {0, 201, {{70, false}, {30, false}}, {{0, 140}, {141, 60}}},
        {CParentWindow::kStacked, 100, {{20, true}, {100, false}}, {{0, 20}, {21, 79}}},
        {CParentWindow::kStacked, 100, {{10, true}, {1, false}, {3, false}}, {{0, 10}, {11, 22}, {34, 66}}},
    };
    for (const LayoutCase& c : cases) {
        CParentWindow parent(c.orientation, 1);
        for (const auto& [size, fixed] : c.children)
            parent.addChild(new CWindow, size, fixed, true);
        const bool stacked = c.orientation & CParentWindow::kStacked;
        // Setting the sizes is enough to place the children; no layout call follows.
        parent.setWidth(stacked ? 50 : c.extent);
        parent.setHeight(stacked ? c.extent : 50);
        for (size_t i = 0; i < c.placed.size(); ++i) {
            const CWindow& w = *parent.children()[i].window;
            EXPECT_EQ(stacked ? w.outerTop() : w.outerLeft(), c.placed[i].first) << i;
            EXPECT_EQ(stacked ? w.outerHeight() : w.outerWidth(), c.placed[i].second) << i;
            EXPECT_EQ(stacked ? w.outerWidth() : w.outerHeight(), 50) << "cross axis " << i;
            EXPECT_EQ(w.parent(), &parent);
        }
    }
}

TEST(ParentWindow, MovingTheParentMovesTheChildrenAndBadIndexesAreIgnored)
{
    CParentWindow parent(0, 2);
    parent.addChild(new CWindow, 30, true, true);
    parent.addChild(new CWindow, 1, false, true);
    parent.setWidth(100);
    EXPECT_EQ(parent.setX(50), 50);
    parent.setY(7);
    // 50 for the parent, 30 for the first child and 2 for the gap.
    EXPECT_EQ(parent.children()[1].window->outerLeft(), 82);
    EXPECT_EQ(parent.children()[1].window->outerTop(), 7);
    // There are children 0 and 1 only, so these two calls must change nothing.
    parent.setChildSize(0x8000, 10, true);
    parent.setChildSize(2, 10, true);
    parent.setChildSize(0, 40, true);
    // Applies the new size: the second child starts at 50 + 40 + 2 = 92 and keeps 100 - 42 = 58.
    parent.layoutChildren();
    EXPECT_EQ(parent.children()[1].window->outerLeft(), 92);
    EXPECT_EQ(parent.children()[1].window->outerWidth(), 58);
}

TEST(ViewRect, ScrollingStaysInsideTheContent)
{
    CWindow w;
    w.setContentHeight(301);
    w.setVisibleHeight(100);
    // The top stops at 301 - 100 = 201. The bottom is the last visible position, top + 99, and not
    // one past it.
    w.scrollY(500);
    EXPECT_EQ(w.visibleTop(), 201);
    EXPECT_EQ(w.visibleBottom(), 300);
    w.scrollY(-1000);
    EXPECT_EQ(w.visibleTop(), 0);
    EXPECT_EQ(w.visibleBottom(), 99);
    w.scrollPagesY(2);
    EXPECT_EQ(w.visibleTop(), 200);
    w.scrollTo(-5, 150);
    EXPECT_EQ(w.visibleLeft(), 0);
    EXPECT_EQ(w.visibleTop(), 150);
    float from = 0;
    float to = 0;
    w.fractionsY(from, to);
    EXPECT_FLOAT_EQ(from, 0.5f);
    // Fractions are taken of the last position, 300, not of the height: 150 / 300 for the top and
    // 249 / 300 for the bottom.
    EXPECT_FLOAT_EQ(to, 249.0f / 300.0f);
    // Shrinking the content pulls the top back from 150 to 120 - 100 = 20 and keeps the visible
    // height.
    w.setContentHeight(120);
    EXPECT_EQ(w.visibleTop(), 20);
    EXPECT_EQ(w.visibleHeight(), 100);
}

TEST(Window, GeometryFollowsBorderAndScrollBar)
{
    CWindow w(2, 5);
    // Before any size is set the visible width is already 91, which is 100 less two borders of 2
    // and the 5 of the scroll bar.
    EXPECT_EQ(w.visibleWidth(), 91);
    w.setWidth(200);
    w.setHeight(50);
    EXPECT_EQ(w.outerRight(), 199);
    EXPECT_EQ(w.visibleWidth(), 191);
    EXPECT_EQ(w.visibleHeight(), 41);
    EXPECT_EQ(w.setX(10), 10);
    EXPECT_EQ(w.clientX(), 12);
    EXPECT_TRUE(w.hitTest(10, 0));
    // The last pixel, 10 + 200 - 1 = 209, still belongs to the window; 210 does not.
    EXPECT_TRUE(w.hitTest(209, 49));
    EXPECT_FALSE(w.hitTest(210, 10));
    EXPECT_FALSE(w.hitTest(9, 10));
}

TEST(ParentWindow, InputReachesChildrenOnlyWhileActive)
{
    CParentWindow parent(0, 1);
    parent.setCtrl(new CParentWindowCtrl);
    EXPECT_FALSE(parent.ctrl()->onInput(0, WND_KEYDOWN, 'A', 0)) << "inactive";
    parent.setFlags(WF_ACTIVE);
    // An active parent reports a key press as used even with no child to take it, but a character
    // only if a child uses it.
    EXPECT_TRUE(parent.ctrl()->onInput(0, WND_KEYDOWN, 'A', 0)) << "active, no children";
    EXPECT_FALSE(parent.ctrl()->onInput(0, WND_CHAR, 'A', 0));

    auto* child = new CWindow;
    auto* ctrl = new CountingCtrl(true);
    child->setCtrl(ctrl);
    // The child joins after the parent became active and still gets the message.
    parent.addChild(child, 1, false, true);
    EXPECT_TRUE(parent.ctrl()->onInput(0, WND_CHAR, 'A', 0)) << "used by the child";
    EXPECT_EQ(ctrl->messages, 1);
}

TEST(ParentWindow, ActivationReachesTheSubtreeAndBit3Stays)
{
    CParentWindow parent(0, 1);
    auto* inner = new CParentWindow(0, 1);
    auto* leaf = new CWindow;
    inner->addChild(leaf, 1, false, true);
    parent.addChild(inner, 1, false, true);
    EXPECT_EQ(parent.getFlags(), WF_PARENT);
    // setFlags adds to the flags already there, and activation goes down through inner to the
    // leaf.
    parent.setFlags(WF_ACTIVE);
    EXPECT_TRUE(leaf->isActive());
    // WF_PARENT is asked to go as well but stays, in the parent and in inner; only the active flag
    // is cleared.
    parent.clearFlags(WF_ACTIVE | WF_PARENT);
    EXPECT_EQ(parent.getFlags(), WF_PARENT);
    EXPECT_FALSE(leaf->isActive());
    EXPECT_EQ(inner->getFlags(), WF_PARENT);
}

TEST(WindowCtrl, CommandsGoUpToTheNearestAncestorWithAController)
{
    CParentWindow top(0, 1);
    auto* handler = new CountingCtrl;
    top.setCtrl(handler);
    // Has no controller, so the command must pass over it to reach the top.
    auto* middle = new CParentWindow(0, 1);
    top.addChild(middle, 1, false, true);
    auto* leaf = new CWindow;
    leaf->setCtrl(new CWindowCtrl);
    middle->addChild(leaf, 1, false, true);
    EXPECT_TRUE(leaf->ctrl()->onChildCommand("go"));
    EXPECT_EQ(handler->commands, "go");
    CWindow alone;
    alone.setCtrl(new CWindowCtrl);
    // With no ancestor to take the command, the answer is false.
    EXPECT_FALSE(alone.ctrl()->onChildCommand("lost"));
}

TEST(WindowView, DrawsBackgroundThumbsAndPairsTheClip)
{
    test::ScopedFakeWindowing windowing;
    // Border 1 and bar 5 leave 107 - 7 = 100 visible pixels each way.
    CWindow w(1, 5);
    w.setView(new CWindowView);
    w.setWidth(107);
    w.setHeight(107);
    w.setContentHeight(200);
    w.setContentWidth(100);
    w.scrollY(100);
    ASSERT_TRUE(w.view()->draw());
    // The lower half of 200 rows is in view, so the vertical thumb covers 51 to 100 of its track;
    // the width fits exactly, so the horizontal thumb fills 1 to 100. The clip comes after the
    // thumbs, which lie outside it.
    EXPECT_EQ(windowing.presentation.calls,
              (std::vector<std::string>{"fill 0 0,0,106,106", "fill 2 101,51,105,100", "fill 2 1,101,100,105",
                                        "clip 1,1,100,100", "unclip"}));
}

}  // namespace
}  // namespace zq
