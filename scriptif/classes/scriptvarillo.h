#pragma once
// CScriptVarIllo: the script class "illo", an illustration: a large image loaded from the game
// folder and cut into texture pieces, shown as a window (sX, sY, sW, sH) into the image at an
// offset that scripts set or that moves at a set speed (pixels per second). Every illo is in the
// game's illustration registry from its making to its end; the in-game frame animates and draws
// them. A copied illo shares the other's pieces, which go when the last illo holding them does.

#include "gfx/sprites/puregfxsplitimg.h"
#include "zqscript_lib/program/scriptcommandset.h"
#include "zqscript_lib/values/scriptvar.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zq {

class CScriptClasses;
struct CScriptClassRow;

class CScriptVarIllo : public CScriptVar {
public:
    enum : int32_t {
        M_X = 0, M_Y, M_W, M_H, M_XOFS, M_YOFS, M_BLENDFX, M_FRAMEWIDTH, M_COLOR, M_VISIBLE, M_TILEABLE,
        M_DXOFS, M_DYOFS, M_COUNT
    };
    static constexpr int32_t kPieceSize = 32;

    CScriptVarIllo();
    ~CScriptVarIllo() override;

    // A handle of this variable (assignments and "&" arguments pass the variable).
    int32_t getValue() override;
    // From another illo: every field, the path, the flag and the pieces (shared).
    bool setValue(int32_t value) override;
    const char* getTypeName() override { return "illo"; }
    bool setMemberValue(int32_t member, int32_t value) override;
    int32_t getMemberValue(int32_t member) override;
    // Ten i16, two floats, two bytes, i32 colour, the path as a text, the parse-extents byte.
    bool save(_datastream& stream) override;
    // While on, save() writes the scroll offsets as 0: the state hash takes them out, as only a
    // window's drawing moves them (a dedicated server draws nothing).
    static void setSavingStateHash(bool on);
    // Reads the saved form field by field and loads the image again from the path; the illo is
    // then registered once.
    bool load(_datastream& stream) override;

    // The new state: numbers 0, colour -1, no image (the registry entry stays).
    void reset();
    // illo.load: the image at the game path (pieces of 32); with extents the visible area is the
    // picture's cropped area, else the whole image. False when the image cannot be loaded.
    bool loadImage(const std::string& path, bool parseExtents);
    // One frame of ms milliseconds at the set speeds; a non-tileable illo's offsets stop where the
    // window reaches the image's right or bottom edge.
    void animate(int32_t ms);

    // The loaded pieces; null without an image.
    CPureGfxSplitImg* image() const { return m_image.get(); }
    int32_t imageWidth() const { return m_image ? m_image->sPieceSize * m_image->sCols : 0; }
    int32_t imageHeight() const { return m_image ? m_image->sPieceSize * m_image->sRows : 0; }
    const std::string& path() const { return m_path; }

    int16_t sFrameWidth = 0;
    int16_t sX = 0;
    int16_t sY = 0;
    int16_t sW = 0;
    int16_t sH = 0;
    int16_t sXOfs = 0;
    int16_t sYOfs = 0;
    int16_t sBlendFx = 0;
    int16_t sDxOfs = 0;
    int16_t sDyOfs = 0;
    float fXOfs = 0.0f;
    float fYOfs = 0.0f;
    bool bVisible = false;
    bool bTileable = false;
    int32_t lColor = -1;

    static CScriptVar* factory(const char*, CScriptClasses*, CScriptClassRow*, int32_t) { return new CScriptVarIllo(); }
    static void membersInit(CScriptClassRow* row);
    // The callback of a method by its full name ("illo.<method>"); null for other names.
    static ScriptCommandCallback scriptMethod(const char* name);

private:
    std::string m_path;
    bool m_parseExtents = false;
    std::shared_ptr<CPureGfxSplitImg> m_image;
    uint32_t m_handle = 0;
};

}  // namespace zq
