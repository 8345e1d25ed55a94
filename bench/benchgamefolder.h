#pragma once
// A benchmark's scratch copy of the assembled game folder (ZQ_GAME_DATA, a definition of the
// benchmark's target) as the working folder, with HOME and the XDG folders inside it, in portable
// mode, with the direction tables filled. Going, it frees what a level left (objects, unit graphics, meshes, tile groups) and removes
// the copy, so a run leaves nothing in /tmp.

#include "app/typedata/itemdbloader.h"
#include "app/typedata/unitgfx.h"
#include "objects/world/objectworld.h"
#include "platform/files/userfolders.h"
#include "zqgen_lib/geometry/direction32.h"
#include "zqgen_lib/resources/resfinder.h"
#include "zqgen_lib/resources/resptrlist.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zq::bench {

class ScratchGameFolder {
public:
    // The folder is "/tmp/zq-<name>-bench-XXXXXX".
    explicit ScratchGameFolder(const std::string& name)
    {
        // The game's world is made first, so that a folder kept in a static goes before it.
        objectWorld();
        fillDirectionTables();  // as the program's start-up does before any level
        std::string pattern = "/tmp/zq-" + name + "-bench-XXXXXX";
        m_root = mkdtemp(pattern.data());
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            setenv(variable, m_root.c_str(), 1);
        std::filesystem::copy(ZQ_GAME_DATA, m_root / "game", std::filesystem::copy_options::recursive);
        std::filesystem::current_path(m_root / "game");
        platform::setPortableMode(true);
    }
    ScratchGameFolder(const ScratchGameFolder&) = delete;
    ScratchGameFolder& operator=(const ScratchGameFolder&) = delete;
    ~ScratchGameFolder()
    {
        objectWorld().deleteAllObjects();
        ForgetUnitGfxTables();
        g_resFinderMeshes.resetAll();
        g_resGfx.freeAll();
        g_resMeshes.freeAll();
        FreeTypeTileGroupsAndNames();
        platform::setPortableMode(false);
        std::error_code error;
        std::filesystem::current_path("/", error);
        std::filesystem::remove_all(m_root, error);
    }

private:
    std::filesystem::path m_root;
};

}  // namespace zq::bench
