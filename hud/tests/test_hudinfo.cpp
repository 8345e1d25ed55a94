// Info texts, the info and bottom panels, the resource bar's figures, the illustration boxes and
// the cache viewer's grid.
#include "behaviour/economy/resnetworks.h"
#include "behaviour/tests/squadtestworld.h"
#include "commands/netmsg.h"
#include "hud/cacheviewer.h"
#include "hud/hudcontext.h"
#include "hud/illos.h"
#include "hud/interfacesymbols.h"
#include "hud/objectinfotext.h"
#include "hud/resourcebar.h"
#include "hud/squadbottompanel.h"
#include "hud/squadinfopanels.h"
#include "zqgen_lib/itemdb/textitemdb.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace zq::test {
namespace {

// The text table in SetUp has no row 20. The weapon's name and description stand in the gunner's
// own text row 21.
constexpr int16_t kNamedGun = 20;     // a weapon row with a name but no damage
constexpr int16_t kGunner = 21;       // armed with it
constexpr int16_t kBuilding = 22;     // supply 0, price 5 blue and 50 yellow
constexpr int16_t kItem = 23;         // hotkey letter absent from its name

// SetUp loads a type table and a text table that belong together: the row numbers of the text rows
// are the type numbers above. Tests create objects on top of them and may load changed cells
// again.
class HudInfoTest : public SquadWorldTest {
protected:
    void SetUp() override
    {
        SquadWorldTest::SetUp();
        // Two cells explain figures in the expected texts. The building's 5 and 50 stand in
        // columns 80 and 82. Column 572 holds FFFFC040, and the hotkey's markup writes the same
        // colour with its alpha at the end, as FFC040FF.
        TypeTable()
            .set(kFormationType, 98, {3})
            .set(kFormationType, 1, {300})
            .set(kFormationType, 26, {10})
            .set(kFormationType, 31, {1, 2})
            .set(kNamedGun, 138, {2})
            .set(kGunner, 98, {3})
            .set(kGunner, 1, {100})
            .set(kGunner, 3, {kNamedGun})
            .set(kBuilding, 98, {3})
            .set(kBuilding, 80, {5})
            .set(kBuilding, 82, {50})
            .set(kItem, 98, {3})
            .set(kGunner, 102, {1})
            .set(kMainStore, 96, {1})
            .set(kMainStore, 107, {1})
            .set(kMainStore, 117, {1000})
            .setFloat(kSettingsRow, 483, 0.25f)
            .set(kSettingsRow, 414, {1000})
            .set(kSettingsRow, 572, {int32_t(0xFFFFC040u)})
            .load();
        // A name of this process's own: ctest runs the fixture's tests side by side.
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("hudinfo_tdb_" + std::to_string(getpid()) + ".txt");
        // An "item" line opens a block and each row begins with its number; the texts after it
        // count from 0, so in row 812 "Rocket" is text 1 and "human" text 3. The stream is a
        // temporary, so the file is flushed and closed at the semicolon, before it is parsed.
        std::ofstream(file) << "cols;1100\nitem;0\n812;SYM12;Rocket;Guided. (+) fast;human\n"
                               "item;5\n5;Trooper\n21;Gunner;;Pea shooter;Shoots peas.\n22;Depot;Stores things.\n23;Mortar\n"
                               "item;6\n23;q\n5;t\n";
        ASSERT_TRUE(CTextItemDb::parseTextFile(file.string().c_str(), g_tdb));
        // The parsed table stays in memory, so the file can go before the first text is read.
        std::filesystem::remove(file);
        g_hud = HudContext{};
    }
    void TearDown() override
    {
        // The text table and the HUD state are program-wide. Left filled, they would carry names
        // and flags into the next test of the same process.
        g_tdb.clear();
        g_hud = HudContext{};
        SquadWorldTest::TearDown();
    }
};

// Whole strings are compared, so a changed blank, attribute or tag order fails here even when the
// panel would look the same.
TEST_F(HudInfoTest, InfoTextsHoldTheirMarkupWhole)
{
    // The squad's first object is its leader, and the text asked for it shows the type name with
    // the member count, "Trooper(x5)".
    const std::vector<_OBJECT*> five = squad(kFormationType, 5);
    _OBJECT* gunner = create(kGunner, 0);
    struct Case {
        const char* what;
        std::string text;
        const char* expected;
    };
    // No main store is created here, so party 1 has no stock to pay from and both the 5 and the 50
    // are red. The letter q does not occur in "Mortar", so it is appended in brackets; with no
    // price cells, that item's price column stays empty.
    const Case cases[] = {
        // The fresh squad counts as under attack: its state cell is written, with no symbol in it.
        {"leader of five", ObjectInfoText(five[0], 1, false),
         "<sfh><sfv><sfh><blank/><sfv align=cc><cf align=cc spacing=1>[f:1]Trooper(x5)[/f]</cf></sfv><blank/>"
         "<cf spacing=1></cf></sfh></sfv></sfh>"},
        {"party 0, single", ObjectInfoText(gunner, 1, false),
         "<sfh><sfv><sfh><blank/><sfv align=cc><cf align=cc spacing=1>[f:1]Gunner[/f]</cf></sfv><blank/>"
         "<cf spacing=1>[i:4085]</cf></sfh></sfv></sfh>"},
        {"named weapon without damage", WeaponInfoText(gunner, 0),
         "<sfh spacing=0 custom=1><blank fixwidth=3/><cf spacing=0 align=bc tooltip=\"\\12\">[i:1012]</cf>"
         "<sfv align=cc><cf spacing=0 align=cc varwidth=1>[f:1]Pea shooter[/f]</cf></sfv></sfh>"
         "<sfh><blank fixsize=10/><cf varwidth=1 spacing=3>Shoots peas.</cf></sfh>"},
        {"no second weapon", WeaponInfoText(gunner, 1), ""},
        {"no supply cell, blue short", PriceInfoText(kBuilding, false, 1),
         "<sfh><blank/><sfv align=cc><cf align=cc spacing=0>[f:2]Depot[/f]</cf></sfv><blank/></sfh>"
         "<blank fixsize=2/><blank fixsize=1 custom=W/><blank fixsize=2/>"
         "<sfh><sfv align=cc custom=2><sfh><cf>[i:3012]</cf><cf  fixwidth=50 align=cr spacing=1>[c:FF0000FF]5[/c][/f]</cf></sfh>"
         "<sfh><cf>[i:3014]</cf><cf  fixwidth=50 align=cr spacing=1>[c:FF0000FF]50[/c]</cf></sfh></sfv>"
         "<sfv align=cc><sfh><cf spacing=5 align=tl varwidth=4>Stores things.</cf></sfh></sfv></sfh>"},
        {"absent hotkey appended", PriceInfoText(kItem, false, 1),
         "<sfh><blank/><sfv align=cc><cf align=cc spacing=0>[f:2]Mortar  [c:FFC040FF](q)[/c][/f]</cf></sfv><blank/></sfh>"
         "<blank fixsize=2/><blank fixsize=1 custom=W/><blank fixsize=2/><sfh><sfv align=cc custom=2></sfv><sfv align=cc></sfv></sfh>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, c.expected) << c.what;
}

TEST_F(HudInfoTest, OnlyTheUnaffordableAmountIsRed)
{
    // The store gives the party a main network, whose stock the price text is measured against.
    mainStore(1);
    const _PARTY* party = partyRecord(1);
    ASSERT_NE(party, nullptr);
    CResNetwork* network = resNetworks().network(party->sMainNetwork);
    ASSERT_NE(network, nullptr);
    // The third figure pays for column 80 and the fourth for column 82: 10 covers the price of 5,
    // while 20 falls short of 50.
    network->stock = _PRICE(0.0f, 0.0f, 10.0f, 20.0f);
    const std::string text = PriceInfoText(kBuilding, false, 1);
    EXPECT_NE(text.find("[i:3012]</cf><cf  fixwidth=50 align=cr spacing=1>5[/f]"), std::string::npos) << text;
    EXPECT_NE(text.find("[i:3014]</cf><cf  fixwidth=50 align=cr spacing=1>[c:FF0000FF]50[/c]"), std::string::npos) << text;
    // The closing tag belongs to the search text. Without it, the red 50 would match the search
    // for a red 5.
    EXPECT_EQ(text.find("[c:FF0000FF]5[/c]"), std::string::npos) << text;
}

TEST_F(HudInfoTest, PartyZeroShowsNoPlayerNameAndNamesCarryNoMarkup)
{
    g_hud.networkGame = true;
    NetSessionState& session = netmsgLayer().session();
    // The session is shared by the whole program, so its player table is copied here and put back
    // before the results are checked.
    const NetPlayerTable kept = session.players;
    session.players[0].bSlotUsed = 1;
    session.players[0].sParty = 1;
    // The name goes in as an argument of "%s", so its own percent sign is stored as a plain
    // character. It holds a tag, a symbol code and a format code at once.
    std::snprintf(session.players[0].name.text, sizeof session.players[0].name.text, "%s", "<b>[i:3]%s");
    session.players[1].bSlotUsed = 1;
    session.players[1].sParty = 0;
    // Party 0 gets a used slot with a name on purpose: its absence from the text then comes from
    // the party, not from an empty slot.
    std::snprintf(session.players[1].name.text, sizeof session.players[1].name.text, "%s", "Neutral");
    const std::string own = ObjectInfoText(create(kGunner, 1), 1, false);
    const std::string neutral = ObjectInfoText(create(kGunner, 0), 1, false);
    session.players = kept;
    // The characters < > [ ] and % each become one blank, so "<b>[i:3]%s" is shown as " b  i:3  s"
    // with its length kept.
    EXPECT_NE(own.find("<cf align=cc custom=0>[c:808080FF][f:0] b  i:3  s[/f][/c]</cf>"), std::string::npos) << own;
    EXPECT_EQ(neutral.find("[c:808080FF]"), std::string::npos) << neutral;
    // Sixty letters are cut to the name field's size less one, the place of the closing zero.
    EXPECT_EQ(MarkupSafeName(std::string(60, 'a').c_str()).size(), size_t(kNetPlayerNameSize - 1));
}

TEST(HudSymbols, ChoosersAndSpritesFollowTheirTables)
{
    struct Case {
        int32_t symbol;
        const char* list;
        int32_t index;
    };
    // Indices mostly rise with the symbol number, but 13 and 14 are swapped: 13 takes sprite 4 and
    // 14 takes sprite 3. Symbols 93 and 94 have no sprite although 92 and 95 around them do.
    const Case cases[] = {{10, "GUI_sgwt", 0}, {12, "GUI_sgwt", 2}, {13, "GUI_sgwt", 4}, {14, "GUI_sgwt", 3},
                          {23, "GUI_sgat", 3}, {31, "GUI_sgcl", 1}, {42, "GUI_sgty", 2}, {63, "GUI_sgwm", 13},
                          {86, "GUI_sgef", 6}, {92, "GUI_sgmisc", 2}, {95, "GUI_sgmisc", 5}, {93, nullptr, 0},
                          {94, nullptr, 0}, {64, nullptr, 0}};
    for (const Case& c : cases) {
        const InterfaceSymbolSource s = InterfaceSymbolSourceOf(c.symbol);
        // A row without a list expects no sprite at all, so its index has no meaning and is not
        // compared.
        if (!c.list) {
            EXPECT_EQ(s.list, nullptr) << c.symbol;
            continue;
        }
        ASSERT_NE(s.list, nullptr) << c.symbol;
        EXPECT_STREQ(s.list, c.list) << c.symbol;
        EXPECT_EQ(s.index, c.index) << c.symbol;
    }
}

TEST_F(HudInfoTest, WeaponSymbolsAndModeListsFollowTheColumns)
{
    struct Case {
        int32_t column138;
        int32_t symbol;
    };
    // Column 138 of the weapon picks the symbol. Value 0 gives 11 and 1 gives 10, against the
    // order of the rest, and the unknown value 5 gives 0.
    for (const Case c : {Case{0, 11}, Case{1, 10}, Case{2, 12}, Case{3, 13}, Case{4, 14}, Case{5, 0}}) {
        TypeTable().set(kNamedGun, 138, {c.column138}).set(kGunner, 3, {kNamedGun}).load();
        EXPECT_EQ(WeaponSymbol(kGunner, 0), c.symbol) << c.column138;
    }
    // The gunner has no second weapon, yet the answer is 14 and not 0. It cannot come from the
    // first weapon, whose last loaded value 5 gives 0.
    EXPECT_EQ(WeaponSymbol(kGunner, 1), 14);
    struct ModeCase {
        int32_t column469;
        int32_t column473;
        std::vector<int16_t> symbols;
    };
    // Column 469 picks the mode symbols, and column 473 is set to 1 in the row that expects 51.
    // The order within a list counts, and value 4 gives an empty list.
    for (const ModeCase& c : {ModeCase{0, 0, {61}}, ModeCase{1, 1, {60, 51}}, ModeCase{2, 0, {61, 60}}, ModeCase{4, 0, {}}}) {
        TypeTable().set(kNamedGun, 469, {c.column469}).set(kNamedGun, 473, {c.column473}).set(kGunner, 3, {kNamedGun}).load();
        // The list starts with a foreign entry to show that the call replaces the contents instead
        // of appending.
        std::vector<int16_t> symbols{99};
        SquadSymbolList(kGunner, 0, symbols);
        EXPECT_EQ(symbols, c.symbols) << c.column469;
    }
    std::vector<int16_t> none{1};
    SquadSymbolList(kItem, 0, none);
    EXPECT_TRUE(none.empty());
}

TEST_F(HudInfoTest, SymbolTooltipsReadTheirTexts)
{
    // Symbol 12 reads text row 812, that is 800 plus the symbol number.
    EXPECT_STREQ(SymbolText(12, 1), "Rocket");
    EXPECT_STREQ(SymbolText(12, 3), "human");
    // A symbol without a row, and a negative one, answer an empty string rather than null, so
    // callers can use the result as text.
    EXPECT_STREQ(SymbolText(13, 1), "");
    EXPECT_STREQ(SymbolText(-5, 1), "");
}

// ---- panels ----

class HudPanelTest : public HudInfoTest {};

TEST_F(HudPanelTest, DetailPanelKeepsInsideTheScreenAndClosesWhenLeft)
{
    _OBJECT* gunner = create(kGunner, 1);
    CSquadDetailInfo panel;
    panel.setObject(gunner, 5, 300);
    ASSERT_TRUE(panel.hasRows());
    // Asked for at x 5, the panel is pushed right to keep 10 pixels from the screen's left edge.
    EXPECT_EQ(panel.lLeft, 10);
    // 25 pixels beside the bounds keeps it, 26 closes it.
    g_hud.mouseX = panel.lRight + 25;
    // The mouse stays level with the panel's top, so the horizontal distance alone decides whether
    // it closes.
    g_hud.mouseY = panel.lTop;
    panel.update(16);
    EXPECT_TRUE(panel.hasRows());
    g_hud.mouseX = panel.lRight + 26;
    panel.update(16);
    EXPECT_FALSE(panel.hasRows());
    EXPECT_EQ(panel.objectNumber(), -1);
}

TEST_F(HudPanelTest, HoverPanelCentresOnTheMouse)
{
    _OBJECT* gunner = create(kGunner, 1);
    CSquadHoverInfo panel;
    panel.setObject(gunner, 400, 300);
    ASSERT_TRUE(panel.hasRows());
    // The panel's top lies 30 pixels above the mouse, 300 - 30. Halving an odd width loses a
    // pixel, hence the tolerance of 1 below.
    EXPECT_EQ(panel.sY, 270);
    EXPECT_NEAR(panel.sX + panel.sWidth / 2, 400, 1);
    panel.setObject(nullptr, 0, 0);
    EXPECT_FALSE(panel.hasRows());
}

TEST(HudBottomPanel, AHalfSlidInPanelSlidesBackThenInWithTheNewObject)
{
    CSquadBottomPanel panel;
    // The first two values are the type and the party to show. A whole slide takes 600 ms, so the
    // 300 ms below stand for one half.
    panel.setWanted(5, 1, 0);
    EXPECT_EQ(panel.sState, CSquadBottomPanel::kSlidingIn);
    panel.update(300);
    EXPECT_FLOAT_EQ(panel.slideFraction(), 0.5f);
    // The way back starts at the reached half, without a jump, and the panel keeps the old type 5
    // until it is fully out.
    panel.setWanted(7, 2, 0);
    EXPECT_EQ(panel.sState, CSquadBottomPanel::kSlidingOut);
    EXPECT_FLOAT_EQ(panel.slideFraction(), 0.5f);
    EXPECT_EQ(panel.sShownType, 5);
    // Half a slide back needs 300 ms. After 299 the panel is still leaving; the last millisecond
    // hides it, swaps in type 7 and party 2 and starts the slide in.
    panel.update(299);
    EXPECT_EQ(panel.sState, CSquadBottomPanel::kSlidingOut);
    panel.update(1);
    EXPECT_EQ(panel.sState, CSquadBottomPanel::kSlidingIn);
    EXPECT_EQ(panel.sShownType, 7);
    EXPECT_EQ(panel.sShownParty, 2);
    panel.update(600);
    EXPECT_EQ(panel.sState, CSquadBottomPanel::kShown);
    // The same wanted triple again changes nothing; none slides it out and leaves it hidden.
    panel.setWanted(7, 2, 0);
    EXPECT_EQ(panel.sState, CSquadBottomPanel::kShown);
    panel.setWanted(0, 0, 0);
    panel.update(600);
    EXPECT_EQ(panel.sState, CSquadBottomPanel::kHidden);
}

// ---- HUD figures ----

TEST(HudFigures, ResourceBarIconsFollowTheFill)
{
    struct Case {
        float amount;
        int32_t capacity;
        int32_t level;
    };
    // The figures fit eighths of the capacity: 15 of 40 is three eighths and gives level 2, a full
    // store gives 7. Anything above stays at 7, a small rest still shows level 0, and -1 stands
    // for nothing to show. A capacity of 0 must not divide.
    const Case cases[] = {{9, 40, 0}, {15, 40, 2}, {40, 40, 7}, {0, 40, -1}, {80, 40, 7}, {1000, 40, 7},
                          {5, 0, 0},  {-3, 40, -1}, {1, 40, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ResourceBarIconLevel(c.amount, c.capacity), c.level) << c.amount << "/" << c.capacity;
}

TEST(HudFigures, IllustrationBoxesFollowTheReferenceScreen)
{
    // At 1280 x 960 the scale is 1, so the box comes back unchanged.
    const IlloBox big = IlloBoxOf(1280, 960, 100, 50, 200, 100);
    EXPECT_EQ(big.px, 100);
    EXPECT_EQ(big.py, 50);
    EXPECT_FLOAT_EQ(big.x, 100.0f);
    EXPECT_FLOAT_EQ(big.w, 200.0f);
    float ox = 0.0f;
    float oy = 0.0f;
    IlloOrigin(1024, 768, ox, oy);
    // The figure fits (768 - 200) / (960 - 200) = 568 / 760 = 0.7474, which also reaches 0 at the
    // height of 200 tested below.
    EXPECT_NEAR(IlloScale(768), 0.7474f, 0.0001f);
    EXPECT_NEAR(ox, 45.07f, 0.01f);
    EXPECT_NEAR(oy, 33.80f, 0.01f);
    EXPECT_EQ(IlloBorderLimit(1.0f, 2), 4);
    EXPECT_EQ(IlloBorderLimit(1.0f, 3), 4);
    EXPECT_EQ(IlloBorderLimit(1.0f, 1), 2);
    // A screen too low for the reference frame has no scale: nothing is drawn, nothing divides by 0.
    EXPECT_LE(IlloScale(200), 0.0f);
}

TEST(HudFigures, CacheViewerKeepsAtLeastOneColumn)
{
    // The figures fit one column per 68 pixels: 1024 / 68 = 15.06 gives 15. Narrower screens would
    // give 0 columns, so the count is held at 1.
    EXPECT_EQ(CacheViewerColumns(1024), 15);
    EXPECT_EQ(CacheViewerColumns(68), 1);
    EXPECT_EQ(CacheViewerColumns(40), 1);
    EXPECT_EQ(CacheViewerColumns(0), 1);
}

}  // namespace
}  // namespace zq::test
