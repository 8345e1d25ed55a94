// CTileCommands: the tile command table and one command's execution.
#include "map/tilegroups/tilecommands.h"
#include "map/tilegroups/tilecommandnames.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "map/tilegroups/tilegroup.h"

namespace zq {

CIdString g_idsTileCommand;

namespace {

struct TileCommandTableBuilder {
    TileCommandTableBuilder()
    {
        CIdString::build(g_idsTileCommand, {
            {"EXPLOSION", TILECMD_EXPLOSION},
            {"REMOVEGROUP", TILECMD_REMOVEGROUP},
            {"INSERTGROUP", TILECMD_INSERTGROUP},
            {"INSERTGROUPBUILD", TILECMD_INSERTGROUPBUILD},
            {"FADEOUTGROUP", TILECMD_FADEOUTGROUP},
            {"INSERTTHISGROUP", TILECMD_INSERTTHISGROUP},
            {"ADDOBJECTS", TILECMD_ADDOBJECTS},
            {"INSERTINTOBUILDGRID", TILECMD_INSERTINTOBUILDGRID},
            {"DELETEFROMBUILDGRID", TILECMD_DELETEFROMBUILDGRID},
            {"INVERTGROUP", TILECMD_INVERTGROUP},
            {"INVERTGROUPCUSTOMCOLOR", TILECMD_INVERTGROUPCUSTOMCOLOR},
            {"INSERTGROUPCUSTOMCOLOR", TILECMD_INSERTGROUPCUSTOMCOLOR},
            {"PARTICLEEXPLOSION", TILECMD_PARTICLEEXPLOSION},
            {"FLASH", TILECMD_FLASH},
            {"SHOCKWAVE", TILECMD_SHOCKWAVE},
            {nullptr, 0},
        });
    }
};

// Constructed after g_idsTileCommand (same file, later definition).
const TileCommandTableBuilder g_tileCommandTableBuilder;

// For these ids execute() answers true without resolving a path or calling the host.
bool hasNoEffect(int32_t id)
{
    return id == TILECMD_EXPLOSION || id == TILECMD_PARTICLEEXPLOSION || id == TILECMD_FLASH || id == TILECMD_SHOCKWAVE;
}

// The custom colour keeps the low five bits of the code: 5 gives 0xFF85, and so does 37, as 37 &
// 31 is 5. The result is a positive 32-bit number, so it can't be mistaken for kTileEffectNone.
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
    const int32_t id = g_idsTileCommand.getId(word);
    return id >= 0 && id < TILECMD_COUNT ? id : -1;
}

bool CTileCommands::execute(ITileCommandHost& host, CTileGroup& group, const char* command, int32_t value)
{
    // The command must not be null. Splitting at white space means a blank command yields no words
    // and is refused below.
    std::istringstream in(command);
    std::vector<std::string> w;
    for (std::string word; in >> word;)
        w.push_back(word);
    if (w.empty())
        return false;
    const int32_t id = find(w[0].c_str());
    if (id < 0)
        return false;
    // Tested before the path, so such a command succeeds even with no second word.
    if (hasNoEffect(id))
        return true;
    CTileGroup* target = &group;
    if (id != TILECMD_INSERTTHISGROUP) {
        // The path's first part is looked up among the ancestors of group, so group itself is not
        // a candidate for it.
        target = w.size() > 1 ? group.findByPath(w[1].c_str()) : nullptr;
        if (!target)
            return false;
    }
    const TileCommandContext& context = host.tileCommandContext();
    _rect bounds;
    target->getBounds(bounds, true, true);
    // The call and its context pointer are only lent to the host for the length of runTileCommand.
    TileCommandCall call;
    call.command = ETileCommand(id);
    call.group = target;
    // With x0 at 64 and an offset of 96 the cell is 160 / 32 = 5. The division rounds toward zero,
    // so a sum of -16 gives cell 0.
    call.cellX = (bounds.x0 + context.offsetX) / 32;
    call.cellY = (bounds.y0 + context.offsetY) / 32;
    call.value = value;
    call.overrideEffect = overrideEffectOf(id, context.colourCode);
    // A missing or non-numeric third word gives a duration of 0.
    call.duration = id == TILECMD_FADEOUTGROUP && w.size() > 2 ? std::atoi(w[2].c_str()) : 0;
    call.context = &context;
    host.runTileCommand(call);
    return true;
}

}  // namespace zq
