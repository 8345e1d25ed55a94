// CGameDialog: the dialog's rows, its portrait fades and its save block.

#include "hud/gamedialog.h"

#include "gfx/engine/gfxengine.h"
#include "gfx/sprites/puregfxlist.h"
#include "gui/text/hudscreen.h"
#include "zqgen_lib/io/datastream.h"

#include <algorithm>
#include <cmath>

namespace zq {

namespace {

// Runs the dialog as a content log whose box is placed anew from the screen size, with two
// portrait slots drawn on top. setIcon() moves the current portrait and its fade into the previous
// slot, update() drives the two fades against each other, and draw() paints the rows and then both
// slots. save() and load() wrap the log's own block in two marks and must keep the same field
// order.
constexpr const char* kMark = "gamedialog";
constexpr const char* kEndMark = "/gamedialog";

// A fade read from a save: 0 to 1, and 0 for what is no number.
float fadeFrom(float v)
{
    // std::clamp would let a NaN through, since every comparison with it is false.
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

CGameDialog::CGameDialog()
{
    lRowLifeMs = 500000;
    lScrollStepMs = 50;
    applyLayout();
}

void CGameDialog::applyLayout()
{
    setRect(10, screen->height() - kBoxHeight, screen->width() - 20, 500);
}

void CGameDialog::addRow(const char* text)
{
    applyLayout();
    CContentLog::addRow(text);
}

void CGameDialog::update(int32_t frameMs)
{
    CContentLog::update(frameMs);
    const float seconds = float(std::max(0, frameMs)) / 1000.0f;
    fIconFade = std::min(1.0f, fIconFade + seconds);
    fPrevIconFade = std::max(0.0f, fPrevIconFade - seconds);
    // The portrait begins to fade when the timer of the single remaining row has run out; icon -1
    // then makes this a one-time step.
    if (sIcon != -1 && rowCount() == 1 && rowTimers()[0] <= 0)
        setIcon(-1);
    if (frame().subframe_count() > 0 && frame().cachedHeight() >= kBoxHeight)
        setRowTimer(0, 0);
}

void CGameDialog::clear()
{
    CContentLog::clear();
    sIcon = -1;
    sPrevIcon = -1;
}

void CGameDialog::setIcon(int16_t icon)
{
    if (icon == sIcon)
        return;
    sPrevIcon = sIcon;
    // The old portrait fades from where it stood: one shown at 0.4 is gone after 0.4 seconds, not
    // a full one.
    fPrevIconFade = fIconFade;
    sIcon = icon;
    fIconFade = 0;
}

void GameDialogEnd(CGameDialog& dialog)
{
    if (dialog.sIcon != -1)
        dialog.setIcon(-1);
    dialog.expireRows();
}

void CGameDialog::drawPortrait(int16_t icon, float fade)
{
    auto* list = dynamic_cast<CPureGfxList*>(m_portraits.getGfx(true));
    PUREGFX* sprite = list && icon >= 0 ? list->getAt(size_t(icon)) : nullptr;
    if (!sprite)
        return;
    CGfxEngine& e = screen->engine();
    // A fade of 0.5 gives 127.5, cut to alpha 127.
    const uint32_t alpha = uint32_t(std::clamp(fade, 0.0f, 1.0f) * 255.0f);
    e.setBlendFx(6);
    e.setColor((alpha << 24) | 0xFFFFFFu);
    e.drawPureGfx(sprite, 2.0f, float(screen->height() - kBoxHeight - 2), 0);
}

void CGameDialog::draw()
{
    applyLayout();
    screen->engine().setColor(0xFF808080);
    CContentLog::draw(0);
    drawPortrait(sPrevIcon, fPrevIconFade);
    drawPortrait(sIcon, fIconFade);
}

bool CGameDialog::save(_datastream& stream)
{
    stream.writeText(kMark);
    CContentLog::save(stream);
    stream.writeFloat(fIconFade);
    stream.writeFloat(fPrevIconFade);
    stream.writeShort(sIcon);
    stream.writeShort(sPrevIcon);
    stream.writeText(kEndMark);
    return true;
}

bool CGameDialog::load(_datastream& stream)
{
    ContentLogRecord record;
    if (!stream.checkMark(kMark) || !readBlock(stream, record))
        return false;
    const float iconFade = stream.readFloat();
    const float prevIconFade = stream.readFloat();
    const int16_t icon = stream.readShort();
    const int16_t prevIcon = stream.readShort();
    if (stream.hasFailed() || !stream.checkMark(kEndMark))
        return false;
    // The fields are set only after the end mark matched, so a cut-off block leaves icons and
    // fades as they were.
    apply(record);
    fIconFade = fadeFrom(iconFade);
    fPrevIconFade = fadeFrom(prevIconFade);
    sIcon = icon;
    sPrevIcon = prevIcon;
    return true;
}

}  // namespace zq
