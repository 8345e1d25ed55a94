#pragma once
// CGameDialog: the dialog box at the bottom of the screen with the speaker's portrait. A new
// portrait cross-fades over the previous one in one second; when the last line leaves, the
// portrait fades out. Saved between "gamedialog" and "/gamedialog" around its log block.

#include "gui/text/contentlog.h"
#include "zqgen_lib/resources/resstring.h"

namespace zq {

class CGameDialog : public CContentLog {
public:
    // Text this tall or taller no longer fits the box: the oldest line leaves at once.
    static constexpr int32_t kBoxHeight = 95;

    CGameDialog();

    void addRow(const char* text) override;
    void update(int32_t frameMs) override;
    void clear() override;
    bool hasRows() const override { return rowCount() > 0; }
    bool save(_datastream& stream) override;
    bool load(_datastream& stream) override;
    using CContentLog::draw;
    // The rows and the two portraits.
    virtual void draw();

    // A different portrait starts fading in and the shown one starts fading out.
    void setIcon(int16_t icon);

    float fPrevIconFade = 0;
    float fIconFade = 0;
    int16_t sIcon = -1;
    int16_t sPrevIcon = -1;

private:
    void applyLayout();
    void drawPortrait(int16_t icon, float fade);

    CResString m_portraits{"GUI_CharIcons"};
};

// The script command that ends the dialog: the portrait fades out, the rows scroll away.
void GameDialogEnd(CGameDialog& dialog);

}  // namespace zq
