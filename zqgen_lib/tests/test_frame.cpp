// Frame-layout markup: parsing, sizes, layout, walks, hit tests and the unsupported operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zqgen_lib/markup/content.h"
#include "zqgen_lib/markup/frame.h"
#include "zqgen_lib/tests/raisecapture.h"

namespace zq {
namespace {

// A plain dialect for the tests: words of 6 pixels a letter and 10 high, a 6-pixel gap per
// space, a line feed ends a line.
class BlockContent : public _content {
public:
    static _content* create() { return new BlockContent; }

    void build() override
    {
        std::unique_ptr<_contentChunk> piece;
        auto finish = [&](bool lineBreak) {
            if (!piece)
                piece = std::make_unique<_contentChunk>();
            piece->lineBreak = lineBreak;
            piece->height = 10;
            appendChunk(std::move(piece));
        };
        for (char c : getText()) {
            if (c == '\n') {
                finish(true);
            } else if (c == ' ') {
                if (!piece)
                    piece = std::make_unique<_contentChunk>();
                piece->trailingGap += 6;
            } else {
                if (piece && piece->trailingGap != 0)
                    finish(false);
                if (!piece)
                    piece = std::make_unique<_contentChunk>();
                piece->width += 6;
            }
        }
        if (piece)
            finish(false);
    }
};

class Frames : public ::testing::Test {
protected:
    void SetUp() override { setContentFactory(BlockContent::create); }
    void TearDown() override { setContentFactory(nullptr); }

    // Parses and lays the markup out at the width; true when something was made.
    void lay(const char* markup, int32_t width)
    {
        _frame_xmlSplitFrame::parseXml(markup, &root);
        root.layout(width, 5000);
    }

    // Every frame in walk order with its position and size.
    struct Box {
        std::string dump;
        int32_t x, y, w, h;
    };
    std::vector<Box> boxes()
    {
        std::vector<Box> out;
        frameWalk([&](_frame* f, int32_t x, int32_t y) { out.push_back({f->dump(), x, y, f->cachedWidth(), f->cachedHeight()}); },
                  &root, false);
        return out;
    }

    std::vector<std::pair<int32_t, int32_t>> pieces()
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        frameWalkContents([&](const _contentChunk&, int32_t x, int32_t y) { out.emplace_back(x, y); }, &root);
        return out;
    }

    _frame_xmlSplitFrame root;
};

struct LayoutCase {
    const char* name;
    const char* markup;
    int32_t width;
    // The frames below the root in walk order: x, y, width, height.
    std::vector<std::vector<int32_t>> frames;
};

class FrameLayouts : public Frames, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(FrameLayouts, SizesAndPositions)
{
    const LayoutCase& c = GetParam();
    lay(c.markup, c.width);
    const std::vector<Box> all = boxes();
    ASSERT_EQ(all.size(), c.frames.size() + 1);
    for (size_t i = 0; i < c.frames.size(); ++i) {
        const Box& b = all[i + 1];
        EXPECT_EQ((std::vector<int32_t>{b.x, b.y, b.w, b.h}), c.frames[i]) << c.name << " frame " << i << ": " << b.dump;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Markup, FrameLayouts,
    ::testing::Values(
        // Weights 1 and 3 share 400: the second takes all of the remaining 300.
        LayoutCase{"weights", "<sfh><cf varwidth=1>a</cf><cf varwidth=3>b</cf></sfh>", 400,
                   {{0, 0, 400, 10}, {0, 0, 100, 10}, {100, 0, 300, 10}}},
        // A blank frame without attributes takes what the fixed and the natural cell leave.
        LayoutCase{"blank takes the rest", "<sfh><cf fixwidth=100>a</cf><blank/><cf>bb</cf></sfh>", 400,
                   {{0, 0, 400, 10}, {0, 0, 100, 10}, {100, 0, 288, 10}, {388, 0, 12, 10}}},
        // A fixed blank in a column: 2 high and as wide as the column's inside (its children are
        // offered the whole 400, the margins come on top).
        LayoutCase{"blank fixsize in a column", "<sfv spacing=3><blank fixsize=2/><cf>abc</cf></sfv>", 400,
                   {{0, 0, 406, 18}, {3, 3, 400, 2}, {3, 5, 400, 10}}},
        // An empty cell beside a two-line cell takes the row's height.
        LayoutCase{"empty cell takes the row height", "<sfh><cf fixwidth=50></cf><cf>a\nb</cf></sfh>", 300,
                   {{0, 0, 300, 20}, {0, 0, 50, 20}, {50, 0, 6, 20}}},
        // A split with spacing places its children inside the margin.
        LayoutCase{"row spacing", "<sfh spacing=5><cf fixwidth=40>a</cf><cf fixwidth=60>b</cf></sfh>", 200,
                   {{0, 0, 200, 20}, {5, 5, 40, 10}, {45, 5, 60, 10}}},
        // A right-aligned row runs from its right edge back.
        LayoutCase{"right-aligned row", "<sfh fixwidth=100 align=tr><cf fixwidth=30>a</cf></sfh>", 200,
                   {{0, 0, 200, 10}, {170, 0, 30, 10}}},
        // Top-level cells stack; a line feed and a wrap make lines.
        LayoutCase{"two rows", "<cf>ab</cf><cf>a b\nc</cf>", 100, {{0, 0, 100, 10}, {0, 10, 100, 20}}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(Frames, AColumnWithAVariableChildCannotKnowItsWidthUntilOffered)
{
    _frame_xmlSplitFrame::parseXml("<sfv><cf varwidth=1>a</cf></sfv>", &root);
    _frame* column = root.subframe_get(0);
    EXPECT_EQ(column->getWidth(-1), -1);
    EXPECT_EQ(column->cachedWidth(), -1);
    EXPECT_TRUE(column->hasVariableWidth());
    EXPECT_EQ(column->getWidth(250), 250);
    EXPECT_FALSE(column->hasVariableWidth());
}

TEST_F(Frames, BottomRightContentSitsSpacingFromBothEdges)
{
    lay("<sfh><cf fixwidth=100 align=br spacing=4>ab</cf><cf>a\nb\nc</cf></sfh>", 300);
    // The first cell is 100 x 30 (the row's height); its 12 x 10 word ends 4 pixels inside.
    ASSERT_EQ(pieces().size(), 4u);
    EXPECT_EQ(pieces()[0], std::make_pair(100 - 4 - 12, 30 - 4 - 10));
    // Centred in both directions.
    root.deleteSubframes();
    lay("<sfh><cf fixwidth=100 align=cc>ab</cf><cf>a\nb\nc</cf></sfh>", 300);
    EXPECT_EQ(pieces()[0], std::make_pair((100 - 12) / 2, (30 - 10) / 2));
}

TEST_F(Frames, HitTestsFindTheInnermostFrameAndTheNearestTooltip)
{
    lay("<sfh tooltip=\"the row\"><cf fixwidth=50 tooltip=cell>a</cf><cf fixwidth=50>b</cf></sfh><cf>x</cf>", 300);
    _frame* row = root.subframe_get(0);
    EXPECT_EQ(frameFindAt(10, 5, &root), row->subframe_get(0));
    EXPECT_EQ(frameFindAt(60, 5, &root), row->subframe_get(1));
    EXPECT_EQ(frameFindAt(200, 5, &root), row);
    EXPECT_EQ(frameFindAt(10, 15, &root), root.subframe_get(1));
    EXPECT_EQ(frameFindAt(10, 25, &root), nullptr);
    EXPECT_STREQ(frameGetTooltipAt(10, 5, &root), "cell");
    EXPECT_STREQ(frameGetTooltipAt(60, 5, &root), "the row");
    EXPECT_EQ(frameGetTooltipAt(10, 15, &root), nullptr);
}

TEST_F(Frames, WalksVisitParentsBeforeOrAfterChildren)
{
    lay("<sfh><cf>a</cf><blank fixsize=3/></sfh>", 100);
    std::vector<std::string> pre;
    std::vector<std::string> post;
    frameWalk([&](_frame* f, int32_t, int32_t) { pre.push_back(std::string(f->dump()).substr(0, 3)); }, &root, false);
    frameWalk([&](_frame* f, int32_t, int32_t) { post.push_back(std::string(f->dump()).substr(0, 3)); }, &root, true);
    EXPECT_EQ(pre, (std::vector<std::string>{"sfv", "sfh", "cf ", "bla"}));
    EXPECT_EQ(post, (std::vector<std::string>{"cf ", "bla", "sfh", "sfv"}));
}

TEST_F(Frames, EachParseAppendsAndDumpsDescribeTheFrames)
{
    const char* markup = "<sfh varwidth=2></sfh><cf fixwidth=30>abc</cf>";
    _frame_xmlSplitFrame::parseXml(markup, &root);
    _frame_xmlSplitFrame::parseXml(markup, &root);
    ASSERT_EQ(root.subframe_count(), 4);
    root.layout(200, 5000);
    EXPECT_STREQ(root.dump(), "sfv (w200,h20) subframes=4 sWidth=0");
    EXPECT_STREQ(root.subframe_get(0)->dump(), "sfh (w200,h0) subframes=0 sWidth=-2");
    EXPECT_STREQ(root.subframe_get(1)->dump(), "cf (w200,h10) sBreakAt=30");
    _frame_blankFrame blank;
    EXPECT_STREQ(blank.dump(), "blank (w-1,h-1) sSize=0 ");
}

TEST_F(Frames, AttributesAndHostileMarkup)
{
    lay("<SFH Type=7 custom=1f tooltip=tip align=BR spacing=2><unknown><cf>lost</cf></unknown>"
        "<cf fixwidth=99999999 align=middle>a</cf></SFH><blank varsize=x/>",
        100);
    ASSERT_EQ(root.subframe_count(), 2);
    _frame* row = root.subframe_get(0);
    EXPECT_EQ(row->getType(), 7);
    EXPECT_STREQ(row->getCustom(), "1f");
    EXPECT_STREQ(row->getTooltip(), "tip");
    EXPECT_EQ(row->getAlignment(), 9);
    EXPECT_EQ(row->getSpacing(), 2);
    ASSERT_EQ(row->subframe_count(), 1);  // the unknown tag and what it holds make nothing
    auto* cell = dynamic_cast<_frame_contentFrame*>(row->subframe_get(0));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->sBreakAt, 32767);  // saturated
    EXPECT_EQ(cell->getAlignment(), 1);  // an unknown name counts as top left
    EXPECT_EQ(dynamic_cast<_frame_blankFrame*>(root.subframe_get(1))->sSize, 0);  // no digits read 0

    // Nesting past 64 levels makes no further frames; unfinished markup ends the parse.
    std::string deep;
    for (int i = 0; i < 70; ++i)
        deep += "<sfv>";
    deep += "<cf>x</cf>";
    _frame_xmlSplitFrame nested;
    _frame_xmlSplitFrame::parseXml(deep.c_str(), &nested);
    int32_t levels = 0;
    for (_frame* f = nested.subframe_get(0); f; f = f->subframe_count() ? f->subframe_get(0) : nullptr)
        ++levels;
    EXPECT_EQ(levels, 64);
    for (const char* broken : {"<cf>no end", "<sfh><cf>a</sfh>", "<cf a=\"b>x</cf>", "<", "</cf>", "<<<>>>"}) {
        _frame_xmlSplitFrame r;
        _frame_xmlSplitFrame::parseXml(broken, &r);
        r.layout(100, 5000);
        frameWalkContents([](const _contentChunk&, int32_t, int32_t) {}, &r);
    }
}

TEST_F(Frames, UnsupportedOperationsRaiseTheirTexts)
{
    test::RaiseCapture raised;
    _frame_blankFrame blank;
    _frame_contentFrame cell;
    _frame_splitFrame split(_frame_splitFrame::kHorizontal);
    blank.subframe_add(std::make_unique<_frame_blankFrame>());
    EXPECT_EQ(blank.subframe_get(0), nullptr);
    blank.content_set(nullptr);
    cell.subframe_add(std::make_unique<_frame_blankFrame>());
    EXPECT_EQ(cell.subframe_get(0), nullptr);  // a content frame has none, without complaint
    split.content_set(nullptr);
    int32_t w = 1;
    int32_t h = 1;
    split.content_getExtensions(w, h, 100);
    const std::vector<std::string>& m = test::RaiseCapture::messages();
    ASSERT_EQ(m.size(), 6u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"_frame::subframe_add", "can't add subframes..."},
        {"_frame::subframe_get", "no subframes in here..."},
        {"_frame::content_set", "no subframes in here..."},
        {"_frame_contentFrame::subframe_add", "not allowed"},
        {"_frame_splitFrame::content_set", "not allowed"},
        {"_frame_splitFrame::content_getExtensions", "not allowed"},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(m[i].rfind("zqgen_lib\\_frame(", 0), 0u) << m[i];
        EXPECT_NE(m[i].find(") " + expected[i].first + ":\n" + expected[i].second), std::string::npos) << m[i];
    }
    // Outside its range a split's index answers none.
    split.subframe_add(std::make_unique<_frame_blankFrame>());
    EXPECT_NE(split.subframe_get(0), nullptr);
    EXPECT_EQ(split.subframe_get(1), nullptr);
    EXPECT_EQ(split.subframe_get(-1), nullptr);
    EXPECT_EQ(m.size(), 6u);
}

}  // namespace
}  // namespace zq
