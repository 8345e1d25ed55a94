// CTileCommands: the tile command table and one command's execution.
#include "map/tilegroups/tilecommands.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

#include "map/tilegroups/tilegroup.h"

namespace zq {

namespace {

constexpr const char* kCommandNames[TILECMD_COUNT] = {
    "EXPLOSION",           "REMOVEGROUP",         "INSERTGROUP",          "INSERTGROUPBUILD",
    "FADEOUTGROUP",        "INSERTTHISGROUP",     "ADDOBJECTS",           "INSERTINTOBUILDGRID",
    "DELETEFROMBUILDGRID", "INVERTGROUP",         "INVERTGROUPCUSTOMCOLOR", "INSERTGROUPCUSTOMCOLOR",
    "PARTICLEEXPLOSION",   "FLASH",               "SHOCKWAVE",
};

bool hasNoEffect(int32_t id)
{
    return id == TILECMD_EXPLOSION || id == TILECMD_PARTICLEEXPLOSION || id == TILECMD_FLASH || id == TILECMD_SHOCKWAVE;
}

int32_t overrideEffectOf(int32_t id, int32_t colourCode)
{
    if (id == TILECMD_INSERTGROUPBUILD)
        return kTileEffectBuild;
    if (id == TILECMD_INVERTGROUPCUSTOMCOLOR || id == TILECMD_INSERTGROUPCUSTOMCOLOR)
        return (colourCode & 31) | 0xFF80;
    return kTileEffectNone;
}

}  // namespace

int32_t CTileCommands::find(const char* word)
{
    for (int32_t id = 0; id < TILECMD_COUNT; ++id) {
        if (strcasecmp(word, kCommandNames[id]) == 0)
            return id;
    }
    return -1;
}

bool CTileCommands::execute(ITileCommandHost& host, CTileGroup& group, const char* command, int32_t value)
{
    std::istringstream in(command);
    std::vector<std::string> w;
    for (std::string word; in >> word;)
        w.push_back(word);
    if (w.empty())
        return false;
    const int32_t id = find(w[0].c_str());
    if (id < 0)
        return false;
    if (hasNoEffect(id))
        return true;
    CTileGroup* target = &group;
    if (id != TILECMD_INSERTTHISGROUP) {
        target = w.size() > 1 ? group.findByPath(w[1].c_str()) : nullptr;
        if (!target)
            return false;
    }
    const TileCommandContext& context = host.tileCommandContext();
    _rect bounds;
    target->getBounds(bounds, true, true);
    TileCommandCall call;
    call.command = ETileCommand(id);
    call.group = target;
    call.cellX = (bounds.x0 + context.offsetX) / 32;
    call.cellY = (bounds.y0 + context.offsetY) / 32;
    call.value = value;
    call.overrideEffect = overrideEffectOf(id, context.colourCode);
    call.duration = id == TILECMD_FADEOUTGROUP && w.size() > 2 ? std::atoi(w[2].c_str()) : 0;
    call.context = &context;
    host.runTileCommand(call);
    return true;
}

}  // namespace zq
