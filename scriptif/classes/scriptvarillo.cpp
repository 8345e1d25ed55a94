// The script class "illo": members, animation, image loading and the saved form.
#include "scriptif/classes/scriptvarillo.h"

#include "scriptif/classes/gameillos.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "scriptif/support/scripthandlekinds.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/io/datastream.h"
#include "zqscript_lib/script.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"
#include "zqscript_lib/support/scripterror.h"

#include <algorithm>

namespace zq {

namespace {

// Bytes of the saved form before the path: ten i16, two floats, two bytes, the colour.
constexpr int32_t kSavedFixedSize = 10 * 2 + 2 * 4 + 2 + 4;
// The longest path a saved illo names.
constexpr int32_t kMaxSavedPath = 1024;

}  // namespace

// An illo registers itself as soon as it exists, so every way of making one, including factory(),
// puts it in the registry, and the destructor has to take it out again.
CScriptVarIllo::CScriptVarIllo()
{
    gameIllos().add(this);
}

// The registry holds a plain pointer to this illo, so the entry has to go before the memory does.
// A handle is withdrawn only if getValue() ever made one; m_handle is 0 until then.
CScriptVarIllo::~CScriptVarIllo()
{
    gameIllos().remove(this);
    if (m_handle)
        scriptHandles().remove(m_handle);
}

// The handle is made on the first request and kept, so repeated calls give the same number. The
// cast to a signed value only reinterprets the bits; setValue() casts back before its lookup.
int32_t CScriptVarIllo::getValue()
{
    if (!m_handle)
        m_handle = scriptHandles().add(kHandleKindIllo, this);
    return static_cast<int32_t>(m_handle);
}

// The value is a handle from another illo's getValue(), not a number to store. The static_cast
// relies on the kind passed to find(). The target keeps its own handle and registry entry, which
// is why m_handle is not among the copied fields.
bool CScriptVarIllo::setValue(int32_t value)
{
    auto* other = static_cast<CScriptVarIllo*>(scriptHandles().find(static_cast<uint32_t>(value), kHandleKindIllo));
    if (!other) {
        scriptRaise("tried to copy invalid %s from handle: 0x%08X", getTypeName(), static_cast<uint32_t>(value));
        return false;
    }
    if (other == this)
        return true;
    sFrameWidth = other->sFrameWidth;
    sX = other->sX;
    sY = other->sY;
    sW = other->sW;
    sH = other->sH;
    sXOfs = other->sXOfs;
    sYOfs = other->sYOfs;
    sBlendFx = other->sBlendFx;
    sDxOfs = other->sDxOfs;
    sDyOfs = other->sDyOfs;
    fXOfs = other->fXOfs;
    fYOfs = other->fYOfs;
    bVisible = other->bVisible;
    bTileable = other->bTileable;
    lColor = other->lColor;
    m_path = other->m_path;
    m_parseExtents = other->m_parseExtents;
    // Both illos now hold the same pieces. A later reset() or loadImage() on one drops only its
    // own share, since loading builds a new image object instead of changing the shared one.
    m_image = other->m_image;
    return true;
}

// m_handle is left alone, so handles that scripts already hold still lead to this illo after an
// unload.
void CScriptVarIllo::reset()
{
    sFrameWidth = sX = sY = sW = sH = sXOfs = sYOfs = sBlendFx = sDxOfs = sDyOfs = 0;
    fXOfs = fYOfs = 0.0f;
    bVisible = bTileable = false;
    lColor = -1;
    m_path.clear();
    m_parseExtents = false;
    m_image.reset();
}

// The illo is emptied first, so a failed load leaves no image and zero sizes but keeps the path
// and flag, which save() then still writes. The path argument must not refer to this illo's own
// m_path, because reset() clears that before it is read.
bool CScriptVarIllo::loadImage(const std::string& path, bool parseExtents)
{
    reset();
    m_path = path;
    m_parseExtents = parseExtents;
    auto image = std::make_shared<CPureGfxSplitImg>();
    SplitImgCrop crop;
    if (!image->load(path.c_str(), kPieceSize, parseExtents ? &crop : nullptr, true))
        return false;
    // The image has to be in place before the sizes are taken, as imageWidth() and imageHeight()
    // return 0 without one. They count whole pieces: 4 columns of 32 give a width of 128.
    m_image = std::move(image);
    if (parseExtents) {
        sX = crop.left;
        sY = crop.top;
        sW = crop.width;
        sH = crop.height;
    } else {
        sW = static_cast<int16_t>(imageWidth());
        sH = static_cast<int16_t>(imageHeight());
    }
    return true;
}

// The float offsets carry the fractions between frames. At 10 pixels per second a 16 ms frame adds
// 0.16, which would be lost if the sum were kept in the 16-bit fields.
void CScriptVarIllo::animate(int32_t ms)
{
    fXOfs += static_cast<float>(sDxOfs) * static_cast<float>(ms) / 1000.0f;
    fYOfs += static_cast<float>(sDyOfs) * static_cast<float>(ms) / 1000.0f;
    // The limit is the image size less the window size: an image 256 wide with sW 100 stops at
    // 156. A tileable illo has no such limit.
    if (!bTileable) {
        fXOfs = std::min(fXOfs, static_cast<float>(imageWidth() - sW));
        fYOfs = std::min(fYOfs, static_cast<float>(imageHeight() - sH));
    }
    sXOfs = static_cast<int16_t>(scriptFloatToInt(fXOfs));
    sYOfs = static_cast<int16_t>(scriptFloatToInt(fYOfs));
}

// All numbers but the colour are cut to 16 bits, so 70000 is stored as 4464. An unknown member
// index is accepted and changes nothing.
bool CScriptVarIllo::setMemberValue(int32_t member, int32_t value)
{
    const auto short16 = static_cast<int16_t>(value);
    switch (member) {
    case M_X: sX = short16; return true;
    case M_Y: sY = short16; return true;
    case M_W: sW = short16; return true;
    case M_H: sH = short16; return true;
    // Both forms of the offset are set together, because animate() recomputes the integer from the
    // float and would otherwise bring back the old position.
    case M_XOFS:
        sXOfs = short16;
        fXOfs = short16;
        return true;
    case M_YOFS:
        sYOfs = short16;
        fYOfs = short16;
        return true;
    case M_BLENDFX: sBlendFx = short16; return true;
    case M_FRAMEWIDTH: sFrameWidth = short16; return true;
    case M_COLOR: lColor = value; return true;
    case M_VISIBLE: bVisible = value != 0; return true;
    case M_TILEABLE: bTileable = value != 0; return true;
    case M_DXOFS: sDxOfs = short16; return true;
    case M_DYOFS: sDyOfs = short16; return true;
    default: return true;
    }
}

int32_t CScriptVarIllo::getMemberValue(int32_t member)
{
    switch (member) {
    case M_X: return sX;
    case M_Y: return sY;
    case M_W: return sW;
    case M_H: return sH;
    case M_XOFS: return sXOfs;
    case M_YOFS: return sYOfs;
    case M_BLENDFX: return sBlendFx;
    case M_FRAMEWIDTH: return sFrameWidth;
    case M_COLOR: return lColor;
    case M_VISIBLE: return bVisible ? 1 : 0;
    case M_TILEABLE: return bTileable ? 1 : 0;
    case M_DXOFS: return sDxOfs;
    case M_DYOFS: return sDyOfs;
    default: return 0;
    }
}

namespace {
// One flag serves all illos and stays as last set, so it must be turned off after hashing or
// ordinary saves would write the scroll position as 0.
bool g_savingStateHash = false;
}  // namespace

void CScriptVarIllo::setSavingStateHash(bool on)
{
    g_savingStateHash = on;
}

bool CScriptVarIllo::save(_datastream& stream)
{
    const bool scroll = !g_savingStateHash;
    // The conditional mixes an int16_t with an int and so yields an int; the casts keep these
    // fields at two bytes, as load() expects.
    stream << sFrameWidth << sX << sY << sW << sH << int16_t(scroll ? sXOfs : 0) << int16_t(scroll ? sYOfs : 0)
           << sBlendFx << sDxOfs << sDyOfs;
    stream << (scroll ? fXOfs : 0.0f) << (scroll ? fYOfs : 0.0f) << static_cast<uint8_t>(bVisible)
           << static_cast<uint8_t>(bTileable) << lColor;
    stream.writeText(m_path.c_str());
    stream << static_cast<uint8_t>(m_parseExtents);
    return !stream.hasFailed();
}

bool CScriptVarIllo::load(_datastream& stream)
{
    reset();
    // Removing before adding leaves a single entry even though the constructor has already
    // registered this illo.
    gameIllos().remove(this);
    gameIllos().add(this);
    // The fixed part is 20 + 8 + 2 + 4 = 34 bytes. A shorter form is skipped to its end and the
    // illo stays in its reset state.
    if (stream.getRemaining() < kSavedFixedSize) {
        dbgLog("[script] illo: short saved form\n");
        stream.skip(stream.getRemaining());
        return false;
    }
    // Everything is read into locals first, so a read that fails further on leaves the members as
    // reset() set them.
    int16_t fields[10] = {};
    for (int16_t& field : fields)
        stream >> field;
    float xOfs = 0.0f;
    float yOfs = 0.0f;
    uint8_t visible = 0;
    uint8_t tileable = 0;
    int32_t color = -1;
    stream >> xOfs >> yOfs >> visible >> tileable >> color;
    char path[kMaxSavedPath] = {};
    if (!stream.readText(path) || stream.getRemaining() < 1) {
        dbgLog("[script] illo: the saved image path cannot be read\n");
        return false;
    }
    uint8_t parseExtents = 0;
    stream >> parseExtents;
    if (stream.hasFailed())
        return false;
    // This must come before the fields are assigned, because loadImage() resets them and sets its
    // own window. A missing image is only logged; the load still succeeds with the saved numbers.
    if (path[0] && !loadImage(path, parseExtents != 0))
        dbgLog("[script] illo: the image '%s' cannot be loaded again\n", path);
    // The saved numbers stand, whatever the image gave.
    sFrameWidth = fields[0];
    sX = fields[1];
    sY = fields[2];
    sW = fields[3];
    sH = fields[4];
    sXOfs = fields[5];
    sYOfs = fields[6];
    sBlendFx = fields[7];
    sDxOfs = fields[8];
    sDyOfs = fields[9];
    fXOfs = xOfs;
    fYOfs = yOfs;
    bVisible = visible != 0;
    bTileable = tileable != 0;
    lColor = color;
    m_path = path;
    m_parseExtents = parseExtents != 0;
    return true;
}

void CScriptVarIllo::membersInit(CScriptClassRow* row)
{
    // The position of a name is its member index, so the order must follow the enum. The array has
    // M_COUNT slots, and a forgotten name at the end would compile as a null pointer.
    static const char* const names[M_COUNT] = {"sX",       "sY",     "sW",      "sH",        "sXOfs",
                                               "sYOfs",    "sBlendFx", "sFrameWidth", "lColor", "bVisible",
                                               "bTileable", "sDxOfs", "sDyOfs"};
    row->ensureMembers().fill(M_COUNT, nullptr, names);
}

namespace {

bool cmdLoad(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    // A state of 0 ends the command as a success without running it, and a negative one ends it as
    // a failure. The second signature admits the optional flag.
    const int state = scriptCommandPrologue("(strImgPath[,bParseExtents])", {"string", "string,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    auto* self = scriptReceiverAs<CScriptVarIllo>(receiver);
    if (!self) {
        call->setError("illo method called without an illo...");
        return false;
    }
    const bool extents = call->getParamCount() == 2 && call->getParam(1)->getValue() != 0;
    // An image that cannot be loaded gives the script the result 0; the line itself does not fail.
    call->setResult(self->loadImage(scriptParamText(call->getParam(0)), extents) ? 1 : 0);
    return true;
}

bool cmdUnload(CScriptVar* receiver, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("()", {""}, script, call, op);
    if (state <= 0)
        return state == 0;
    auto* self = scriptReceiverAs<CScriptVarIllo>(receiver);
    if (!self) {
        call->setError("illo method called without an illo...");
        return false;
    }
    self->reset();
    call->setResult(1);
    return true;
}

}  // namespace

ScriptCommandCallback CScriptVarIllo::scriptMethod(const char* name)
{
    static const ScriptFunctionEntry methods[] = {{"illo.load", cmdLoad}, {"illo.unload", cmdUnload}};
    return findScriptFunction(methods, name);
}

}  // namespace zq
