// The graphics-resource script functions: sprite lists and mesh sets by resource name.
#include "scriptif/mediafunctions/gfxfunctions.h"

#include "commands/gameshell.h"
#include "gfx/fonts/fontfile.h"
#include "gfx/meshes/g3dfile.h"
#include "gfx/meshes/meshes.h"
#include "gfx/sprites/puregfxlist.h"
#include "gfx/sprites/puregfxstream.h"
#include "gfx/sprites/tgautility.h"
#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/files/userfolders.h"
#include "scriptif/engines/scriptig.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "zqgen_lib/colour/pixellayout16.h"
#include "zqgen_lib/diagnostics/dbglog.h"
#include "zqgen_lib/diagnostics/message.h"
#include "zqgen_lib/text/safeformat.h"
#include "zqgen_lib/resources/resptrlist.h"
#include "zqgen_lib/resources/resstring.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace zq {

namespace {

// The file of the game folder a script names; false for a path that leaves the folder.
bool gameFilePath(const std::string& file, std::string& path)
{
    // The root is the current directory at the time of the call, so a relative name depends on it.
    // The path may be used just when this gives true.
    return platform::resolveInRoot(platform::currentDirectory(), file, path);
}

// Byte 1, "tex", byte 1, the mesh file as given, byte 1 and the file's texture set name.
std::string textureResourceName(const std::string& file, const char* texture)
{
    // The mesh file is part of the name, so two files whose texture sets are called the same do
    // not share one resource. File "a.g3d" with the set "skin" gives "tex", "a.g3d" and "skin",
    // each after a byte 1.
    return std::string("\x01") + "tex" + "\x01" + file + "\x01" + texture;
}

std::string argumentText(CScriptLine* call, int32_t index)
{
    return scriptParamText(call->getParam(index));
}

bool cmdLoadGfx(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue("(strFile, strSection, strResName, [bGreenAsTransparent=false])",
                                            {"string,string,string", "string,string,string,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // The count is tested first, as the fourth argument may be missing; without it green stays an
    // ordinary colour.
    const bool green = call->getParamCount() > 3 && call->getParam(3)->getValue() != 0;
    const bool loaded = GfxLoadSpriteList(argumentText(call, 0), argumentText(call, 1), argumentText(call, 2), green);
    // A failed load shows twice: as the result 0 and as the false that the callback returns. The
    // mesh and font loaders do the same.
    call->setResult(loaded ? 1 : 0);
    return loaded;
}

bool cmdLoadG3D(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state =
        scriptCommandPrologue(nullptr, {"string,string,string", "string,string,string,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // The script gives the scale in whole percent: 150 becomes 1.5, and a missing argument means
    // 1.0, the size in the file.
    const float scale = call->getParamCount() > 3 ? float(call->getParam(3)->getValue()) / 100.0f : 1.0f;
    const bool loaded = GfxLoadMeshSet(argumentText(call, 0), argumentText(call, 1), argumentText(call, 2), scale);
    call->setResult(loaded ? 1 : 0);
    return loaded;
}

bool cmdSetResourcePermanent(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(nullptr, {"string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // Unlike a failed load, an unknown name does not fail the call; the script just gets 0.
    call->setResult(GfxSetResourcePermanent(argumentText(call, 0)) ? 1 : 0);
    return true;
}

bool cmdSaveGfx(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(nullptr, {"string,string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // The number of files written is not passed on to the script.
    GfxSaveSpriteList(argumentText(call, 0), argumentText(call, 1));
    call->setResult(1);
    return true;
}

bool cmdLoadFont(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(nullptr, {"string,string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    const bool loaded = GfxLoadFont(argumentText(call, 0), argumentText(call, 1));
    call->setResult(loaded ? 1 : 0);
    return loaded;
}

// The group number of the engine that runs the call: the current group of a game engine, else 0.
int16_t currentGroupOf(CScript* script)
{
    // Starts at the script itself and goes outwards through its parents. The first game engine met
    // decides, so a script nested in another uses the group of the nearest one.
    for (CScript* engine = script; engine; engine = engine->getParentScript()) {
        if (auto* game = dynamic_cast<CScriptIG*>(engine))
            return game->currentGroup;
    }
    return 0;
}

// A callback has no parameter to spare for the table, so the table is a template argument and each
// of the five script functions gets its own instance.
template <GroupPointTable table>
bool cmdSetGroupPoints(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state = scriptCommandPrologue(nullptr, {"string"}, script, call, op);
    if (state <= 0)
        return state == 0;
    // The script names just the mesh set; the group comes from the engine the call runs in.
    call->setResult(GfxSetGroupPoints(table, currentGroupOf(script), argumentText(call, 0)) ? 1 : 0);
    return true;
}

constexpr ScriptFunctionEntry kFunctions[] = {
    {"gfx::loadGfx", cmdLoadGfx},
    {"gfx::saveGfx", cmdSaveGfx},
    {"gfx::loadG3D", cmdLoadG3D},
    {"gfx::loadFont", cmdLoadFont},
    {"gfx::setResourcePermanent", cmdSetResourcePermanent},
    {"gfx::setGroupPivot", cmdSetGroupPoints<GroupPointTable::ShotPivot>},
    {"gfx::setGroupShotDPs", cmdSetGroupPoints<GroupPointTable::ShotPoints>},
    {"gfx::setGroupShotDPs_om1", cmdSetGroupPoints<GroupPointTable::ShotPointsMode1>},
    {"gfx::setGroupHitPoints", cmdSetGroupPoints<GroupPointTable::HitPoints>},
    {"gfx::setGroupSmokeDPs", cmdSetGroupPoints<GroupPointTable::SmokePoints>}};

// The sprite list registered under the name, made and registered when there is none; null when
// the name holds another kind of resource.
CPureGfxList* spriteListNamed(const std::string& name)
{
    // A name that is taken ends here either way: with its sprite list, or with null from the cast
    // when it holds something else. It is never registered twice.
    if (CResource* found = g_resGfx.findResource(name.c_str()))
        return dynamic_cast<CPureGfxList*>(found);
    auto* list = new CPureGfxList;
    // Until the resource list accepts it, the new list belongs to this function and must be
    // deleted here.
    if (!g_resGfx.add(name.c_str(), list)) {
        delete list;
        return nullptr;
    }
    return list;
}

// An uncompressed copy of a 16-bit sprite; the pixels outside its runs are 0.
PureGfxPtr uncompressedCopy(const PUREGFX* sprite)
{
    // Pixels that are not packed into runs can be copied as they are, whatever their depth.
    if (!(sprite->usFlags & PGA_COMPRESSED))
        return PureGfxPtr(pureGfx_copy(sprite, nullptr, false));
    // The stream is checked against the sprite's size before it is walked, because the copy below
    // writes wherever row, x and count point. Sprites of another depth than two bytes give null.
    if (sprite->sBpp != 2 || !pureGfxStream_isValid(sprite->pData, sprite->lSize, sprite->sWidth, sprite->sHeight))
        return nullptr;
    PureGfxPtr copy(pureGfx_new(2, sprite->sWidth, sprite->sHeight));
    // The copy holds plain pixels, so the flag must go, or later code would read them as runs. The
    // other flags and the offsets are kept.
    copy->usFlags = static_cast<uint16_t>(sprite->usFlags & ~PGA_COMPRESSED);
    copy->sOffX = sprite->sOffX;
    copy->sOffY = sprite->sOffY;
    const int32_t width = sprite->sWidth;
    pureGfxStream_forEachRun(sprite, [&](int32_t row, int32_t x, int32_t count, const uint8_t* pixels) {
        // Two bytes per pixel: with a width of 10, a run at row 2 and x = 3 starts at byte (2 * 10
        // + 3) * 2 = 46. The row is widened first so that the product is not worked out in 32
        // bits.
        std::memcpy(copy->pData + (static_cast<size_t>(row) * width + x) * 2, pixels, static_cast<size_t>(count) * 2);
    });
    return copy;
}

// A copy of the sprite, uncompressed, with its pixels back in the files' 5-5-5 layout.
PureGfxPtr fileSprite(const PUREGFX* sprite)
{
    PureGfxPtr copy = uncompressedCopy(sprite);
    if (!copy)
        return copy;
    // The conversion works on the copy, so the registered sprite keeps the layout the game draws
    // with. With any other selector the pixels stay as they are.
    if (g_pixelLayout16.selector == 0)
        pureGfx_convert655to555(copy.get());
    else if (g_pixelLayout16.selector == 1)
        pureGfx_convert565to555(copy.get());
    return copy;
}


}  // namespace

bool GfxLoadSpriteList(const std::string& file, const std::string& section, const std::string& name,
                       bool greenAsTransparent)
{
    CPureGfxList* list = spriteListNamed(name);
    std::string path;
    CChunkFile pack;
    // The order matters: each step needs the one before it, and the chain stops at the first that
    // fails. The one message therefore covers a name taken by another resource, a refused path, an
    // unreadable file and a missing section.
    if (!list || !gameFilePath(file, path) || !pack.open(path.c_str(), CChunkFile::kModeMemory) ||
        !loadTGAs(pack, *list, section.c_str(), greenAsTransparent)) {
        CMessage::errorBox("funcLoadGfx: error while loading '%s' from file '%s'...", section.c_str(), file.c_str());
        return false;
    }
    return true;
}

bool GfxLoadMeshSet(const std::string& file, const std::string& section, const std::string& name, float scale)
{
    // A name already in use counts as loaded. Neither the file nor the scale of the second call is
    // looked at, so a script cannot rescale a set by loading it again.
    if (g_resMeshes.findResource(name.c_str()))
        return true;
    // Held by a unique_ptr until registered, so the failing return below frees a partly read set.
    auto meshes = std::make_unique<CMeshes>();
    std::string path;
    CG3DFile g3d;
    if (!gameFilePath(file, path) || !g3d.open(path.c_str(), CChunkFile::kModeMemory) ||
        !g3d.readMeshes(*meshes, section.c_str())) {
        CMessage::errorBox("funcLoadG3D: error while loading '%s' from file '%s'...", section.c_str(), file.c_str());
        return false;
    }
    std::unique_ptr<CPureGfxList> textures;
    std::string textureName;
    // The section must be found before its name is read. A set without a texture name is still
    // valid and skips the texture part.
    const char* texture = g3d.findChunkPath("[meshes]", section.c_str()) ? g3d.readName() : nullptr;
    if (texture && *texture) {
        textureName = textureResourceName(file, texture);
        // The set and each of its meshes refer to the textures by resource name and not by
        // pointer, so the names can be set before the textures are registered.
        meshes->strName.setName(textureName.c_str());
        for (const auto& mesh : meshes->meshes)
            mesh->strTexture.setName(textureName.c_str());
        // Sets from the same file with the same texture set share one resource; the textures are
        // read just for the first of them.
        if (!g_resGfx.findResource(textureName.c_str())) {
            // Copied because the text came from g3d, and readTextures works on that same object.
            const std::string set = texture;
            if (PUREGFX* sprite = g3d.readTextures(set.c_str())) {
                textures = std::make_unique<CPureGfxList>();
                // The texture is sprite 0 of a list of its own. When it cannot be read, no list is
                // made and the meshes are registered all the same.
                textures->setAt(0, sprite);
            }
        }
    }
    g3d.close();
    if (scale != 1.0f)
        meshes->scale(scale);
    // Ownership passes on just when the resource list accepts the set; otherwise the unique_ptr
    // still frees it. The textures below follow the same rule.
    if (g_resMeshes.add(name.c_str(), meshes.get()))
        meshes.release();
    if (textures && g_resGfx.add(textureName.c_str(), textures.get()))
        textures.release();
    return true;
}

bool GfxSetResourcePermanent(const std::string& name)
{
    // One name may stand for a sprite list and a mesh set at once, so both resource lists are
    // searched and both finds are marked.
    bool found = false;
    if (CResource* list = g_resGfx.findResource(name.c_str())) {
        list->flags |= CResource::kPermanent;
        found = true;
    }
    if (auto* meshes = dynamic_cast<CMeshes*>(g_resMeshes.findResource(name.c_str()))) {
        meshes->flags |= CResource::kPermanent;
        // The textures are registered under a name of their own and would not be reached by the
        // script's name, so they are marked through the set.
        if (CResource* textures = meshes->strName.getGfx(true))
            textures->flags |= CResource::kPermanent;
        found = true;
    }
    if (!found)
        CMessage::errorBox("funcSetResourcePermanent: can't find resource '%s'...", name.c_str());
    return found;
}

int32_t GfxSaveSpriteList(const std::string& name, const std::string& pattern)
{
    const auto* list = dynamic_cast<const CPureGfxList*>(g_resGfx.findResource(name.c_str()));
    // Also taken when the name holds another kind of resource; nothing is written then.
    if (!list)
        return 0;
    // The pattern must hold exactly one conversion, and that one of an integer.
    std::string text;
    std::string error;
    // Success is the bad case here: a pattern that formats without any argument has no place for
    // the number, and the sprites would all go to one file. "tree.tga" is turned away, while
    // "tree%d.tga" fails this test and goes on.
    if (safeFormat(pattern.c_str(), nullptr, 0, text, error)) {
        dbgLog("gfx::saveGfx: the name pattern '%s' has no number placeholder\n", pattern.c_str());
        return 0;
    }
    int32_t written = 0;
    for (size_t index = 0; index < list->size(); ++index) {
        const PUREGFX* sprite = list->getAt(index);
        // Empty slots are passed over but keep their number: with slots 0 and 2 filled, the files
        // carry 0 and 2.
        if (!sprite)
            continue;
        const SafeFormatArg number = SafeFormatArg::ofInt(static_cast<int32_t>(index));
        std::string fileName;
        // A refused pattern ends the whole save, whereas a file that cannot be written further
        // down costs just that one sprite.
        if (!safeFormat(pattern.c_str(), &number, 1, fileName, error)) {
            dbgLog("gfx::saveGfx: the name pattern '%s' is refused: %s\n", pattern.c_str(), error.c_str());
            return written;
        }
        const std::string path = platform::writePath(fileName);
        // Null for a sprite that cannot be unpacked, which is tested before the file is written.
        PureGfxPtr copy = fileSprite(sprite);
        CTGAUtility tga;
        if (path.empty() || !copy || !tga.saveFile(path.c_str(), copy.get())) {
            dbgLog("gfx::saveGfx: '%s' cannot be written\n", fileName.c_str());
            continue;
        }
        ++written;
    }
    return written;
}

bool GfxLoadFont(const std::string& file, const std::string& name)
{
    CPureGfxList* list = spriteListNamed(name);
    std::string path;
    // The font goes into the list already registered under the name, if there is one; the loader
    // is given the current 16-bit pixel layout for its sprites.
    if (!list || !gameFilePath(file, path) || !loadFontFile(path.c_str(), *list, g_pixelLayout16.selector)) {
        CMessage::errorBox("funcLoadFont: error while loading font from file '%s'...", file.c_str());
        return false;
    }
    return true;
}

bool GfxSetGroupPoints(GroupPointTable table, int16_t group, const std::string& name)
{
    // Indexed by the value of GroupPointTable, so the order must follow that enumeration, and a
    // new table needs its name at the matching place.
    static const char* const kFunctionNames[] = {"funcSetGroupPivot", "funcSetGroupHitPoints", "funcSetSmokePoints",
                                                 "funcSetGroupShotDPs", "funcSetGroupShotDPs_om1"};
    auto* meshes = dynamic_cast<CMeshes*>(g_resMeshes.findResource(name.c_str()));
    if (!meshes) {
        CMessage::errorBox("%s: can't find resource '%s'...", kFunctionNames[static_cast<int>(table)], name.c_str());
        return false;
    }
    // A table or group that the shell does not take is just logged. True therefore means that the
    // mesh set was found, not that the points were stored.
    if (!gameShell().setGroupPoints(static_cast<int32_t>(table), group, meshes))
        dbgLog("gfx: no point table %d for the group %d\n", static_cast<int>(table), static_cast<int>(group));
    return true;
}

// Looks the name up in kFunctions, where the five group point functions stand as instances of one
// template.
ScriptCommandCallback GfxFunction(const char* name)
{
    return findScriptFunction(kFunctions, name);
}

}  // namespace zq
