// The graphics-resource script functions: sprite lists and mesh sets by resource name.
#include "scriptif/mediafunctions/gfxfunctions.h"

#include "gfx/meshes/g3dfile.h"
#include "gfx/meshes/meshes.h"
#include "gfx/sprites/puregfxlist.h"
#include "platform/files/path.h"
#include "scriptif/support/scriptfunctiontable.h"
#include "zqgen_lib/diagnostics/message.h"
#include "zqgen_lib/resources/resptrlist.h"
#include "zqgen_lib/resources/resstring.h"
#include "zqscript_lib/scriptcommandargs.h"
#include "zqscript_lib/scriptline.h"
#include "zqscript_lib/scriptparam.h"

#include <memory>

namespace zq {

namespace {

// The file of the game folder a script names; false for a path that leaves the folder.
bool gameFilePath(const std::string& file, std::string& path)
{
    return platform::resolveInRoot(platform::currentDirectory(), file, path);
}

// Byte 1, "tex", byte 1, the mesh file as given, byte 1 and the file's texture set name.
std::string textureResourceName(const std::string& file, const char* texture)
{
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
    const bool green = call->getParamCount() > 3 && call->getParam(3)->getValue() != 0;
    const bool loaded = GfxLoadSpriteList(argumentText(call, 0), argumentText(call, 1), argumentText(call, 2), green);
    call->setResult(loaded ? 1 : 0);
    return loaded;
}

bool cmdLoadG3D(CScriptVar*, CScript* script, CScriptLine* call, int16_t op)
{
    const int state =
        scriptCommandPrologue(nullptr, {"string,string,string", "string,string,string,*"}, script, call, op);
    if (state <= 0)
        return state == 0;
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
    call->setResult(GfxSetResourcePermanent(argumentText(call, 0)) ? 1 : 0);
    return true;
}

constexpr ScriptFunctionEntry kFunctions[] = {{"gfx::loadGfx", cmdLoadGfx},
                                              {"gfx::loadG3D", cmdLoadG3D},
                                              {"gfx::setResourcePermanent", cmdSetResourcePermanent}};

}  // namespace

bool GfxLoadSpriteList(const std::string& file, const std::string& section, const std::string& name,
                       bool greenAsTransparent)
{
    CPureGfxList* list = dynamic_cast<CPureGfxList*>(g_resGfx.findResource(name.c_str()));
    if (!list && !g_resGfx.findResource(name.c_str())) {
        list = new CPureGfxList;
        g_resGfx.add(name.c_str(), list);
    }
    std::string path;
    CChunkFile pack;
    if (!list || !gameFilePath(file, path) || !pack.open(path.c_str(), CChunkFile::kModeMemory) ||
        !loadTGAs(pack, *list, section.c_str(), greenAsTransparent)) {
        CMessage::errorBox("funcLoadGfx: error while loading '%s' from file '%s'...", section.c_str(), file.c_str());
        return false;
    }
    return true;
}

bool GfxLoadMeshSet(const std::string& file, const std::string& section, const std::string& name, float scale)
{
    if (g_resMeshes.findResource(name.c_str()))
        return true;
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
    const char* texture = g3d.findChunkPath("[meshes]", section.c_str()) ? g3d.readName() : nullptr;
    if (texture && *texture) {
        textureName = textureResourceName(file, texture);
        meshes->strName.setName(textureName.c_str());
        for (const auto& mesh : meshes->meshes)
            mesh->strTexture.setName(textureName.c_str());
        if (!g_resGfx.findResource(textureName.c_str())) {
            const std::string set = texture;
            if (PUREGFX* sprite = g3d.readTextures(set.c_str())) {
                textures = std::make_unique<CPureGfxList>();
                textures->setAt(0, sprite);
            }
        }
    }
    g3d.close();
    if (scale != 1.0f)
        meshes->scale(scale);
    if (g_resMeshes.add(name.c_str(), meshes.get()))
        meshes.release();
    if (textures && g_resGfx.add(textureName.c_str(), textures.get()))
        textures.release();
    return true;
}

bool GfxSetResourcePermanent(const std::string& name)
{
    bool found = false;
    if (CResource* list = g_resGfx.findResource(name.c_str())) {
        list->flags |= CResource::kPermanent;
        found = true;
    }
    if (auto* meshes = dynamic_cast<CMeshes*>(g_resMeshes.findResource(name.c_str()))) {
        meshes->flags |= CResource::kPermanent;
        if (CResource* textures = meshes->strName.getGfx(true))
            textures->flags |= CResource::kPermanent;
        found = true;
    }
    if (!found)
        CMessage::errorBox("funcSetResourcePermanent: can't find resource '%s'...", name.c_str());
    return found;
}

ScriptCommandCallback GfxFunction(const char* name)
{
    return findScriptFunction(kFunctions, name);
}

}  // namespace zq
