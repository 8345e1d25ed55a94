#pragma once
// The info panels of objects: the hover panel under the mouse, the detail panel a double-click
// opens (with symbol tooltips; it closes when the mouse leaves it), and the object menu's group
// detail panel with an item's price. Also the frame corners the panels draw around themselves.

#include "behaviour/economy/price.h"
#include "gui/text/contentlog.h"
#include "objects/records/object.h"
#include "zqgen_lib/time/ticker.h"

#include <cstdint>

namespace zq {

class CGfxEngine;

class CSquadHoverInfo : public CContentLog {
public:
    CSquadHoverInfo();
    void update(int32_t) override {}
    // Fills the panel with the object's hover text, centred on x with its top 30 pixels above y;
    // null clears it.
    virtual void setObject(const _OBJECT* object, int32_t x, int32_t y);
    virtual void draw();
    using CContentLog::draw;

    int16_t sParty = 0;
    _ticker m_refreshTicker;
    bool bOutline = true;
    uint32_t lCorner[4] = {0xFFDCC0C0, 0xFFDCC0C0, 0xFFDCC0C0, 0xFFDCC0C0};

protected:
    // Clears, lays the text out at the offered width and adds it as one row in the panel text colour.
    void fill(const std::string& text, int32_t width);
    int32_t laidOutWidth();
};

class CSquadDetailInfo : public CSquadHoverInfo {
public:
    static constexpr int32_t kRefreshMs = 500;
    static constexpr int32_t kEdgeMargin = 10;
    static constexpr int32_t kLeaveMargin = 25;
    static constexpr int32_t kBottomClearance = 138;

    // Closes the panel when the mouse has left its bounds grown by 25 pixels.
    void update(int32_t frameMs) override;
    void setObject(const _OBJECT* object, int32_t x, int32_t y) override;
    void draw() override;
    // The object shown (its number), -1 none.
    int32_t objectNumber() const { return m_object; }
    // A one-line description of the innermost layout frame under a screen point; null when the
    // point is outside the text.
    const char* frameTextAt(int32_t x, int32_t y);

    int16_t sCenterX = 0;
    int16_t sCenterY = 0;
    int32_t lLeft = 0;
    int32_t lTop = 0;
    int32_t lRight = 0;
    int32_t lBottom = 0;

private:
    void drawTooltip();
    int32_t m_object = -1;
};

class CGroupDetailInfo : public CSquadHoverInfo {
public:
    CGroupDetailInfo();
    void draw() override;

    int16_t sItem = 0;
    _PRICE m_price;
};

// Draws the "guiframe" corner sprites (mask bits 1 top-left, 2 top-right, 4 bottom-left, 8
// bottom-right) around the rectangle grown by the inflation.
void DrawFrameCorners(CGfxEngine& e, int32_t inflate, uint32_t mask, int32_t left, int32_t top, int32_t right, int32_t bottom);

// Rebuilds the group detail panel when the item, party or price differ from what it shows.
void SetGroupDetailText(int16_t item, int16_t party, const _PRICE& price);

extern CSquadHoverInfo g_hoverInfo;
extern CSquadDetailInfo g_detailInfo;
extern CGroupDetailInfo g_groupDetailInfo;

}  // namespace zq
