// CTileGroup: reading a group chunk, bounds, finding groups by name and path, and running the
// command scripts of its sub-groups.
#include "map/tilegroups/tilegroup.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unordered_set>

#include "map/tilegroups/tilecommands.h"
#include "map/tiles/chunkdata.h"
#include "map/tiles/tiles.h"
#include "zqgen_lib/diagnostics/log.h"
#include "zqgen_lib/io/chunkfile.h"
#include "zqgen_lib/io/littleendian.h"

namespace zq {

namespace {

// Little-endian values from a chunk's data; every read past the end fails.
class DataReader {
public:
    // Keeps a reference, so the vector must outlive the reader.
    explicit DataReader(const std::vector<uint8_t>& data) : m_data(data) {}
    // take() moves m_at only after this test, so m_at never passes the end of the data.
    bool has(size_t n) const { return m_at + n <= m_data.size(); }
    // take() has already moved on, hence the - 2. A failed read leaves both v and the position
    // unchanged.
    bool i16(int16_t& v) { return take(2) && (v = int16_t(getLE16(m_data.data() + m_at - 2)), true); }
    bool u16(uint16_t& v) { return take(2) && (v = getLE16(m_data.data() + m_at - 2), true); }
    bool i32(int32_t& v) { return take(4) && (v = int32_t(getLE32(m_data.data() + m_at - 4)), true); }
    // A count of 4-byte values that the rest of the data holds.
    bool count32(int32_t n) const { return n >= 0 && has(size_t(n) * 4); }

private:
    bool take(size_t n)
    {
        if (!has(n))
            return false;
        m_at += n;
        return true;
    }
    const std::vector<uint8_t>& m_data;
    size_t m_at = 0;
};

bool readTileNumbers(DataReader& in, int32_t count, const CTiles& tiles, CTileGroup& group)
{
    // Testing the whole count first means the reads in the loop can't fail: a count of 3 needs 12
    // bytes left.
    if (!in.count32(count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t number = 0;
        in.i32(number);
        // Numbers the tile set does not know are dropped, and addTile drops repeats, so the group
        // may end with fewer tiles than count.
        if (_TILE* tile = tiles.findByNumber(number))
            group.addTile(tile);
    }
    return true;
}

bool readCurrentForm(DataReader& in, const CTiles& tiles, CTileGroup& g)
{
    uint16_t version = 0;
    if (!in.u16(version))
        return false;
    // Any other version counts as read: the fields keep their values and read() still goes on to
    // the name.
    if (version != 0)
        return true;
    int32_t tileCount = 0, subCount = 0;
    // The chain follows the order of the values in the chunk, where stored5 and stored6 come
    // before stored3 and stored4. Reordering it would misread everything after the change.
    if (!(in.i32(g.id) && in.i16(g.stored1) && in.i16(g.stored2) && in.i32(g.stored5) && in.i32(g.stored6) &&
          in.i16(g.stored3) && in.i16(g.stored4) && in.i16(g.flags) && in.i32(g.parentId) && in.i32(tileCount) &&
          readTileNumbers(in, tileCount, tiles, g) && in.i32(subCount) && in.count32(subCount)))
        return false;
    // Only ids are kept here, since a sub-group may come later in the file.
    // CTileGroups::linkGroups turns them into pointers once all groups are loaded.
    g.pendingSubGroupIds.resize(size_t(subCount));
    for (int32_t& id : g.pendingSubGroupIds)
        in.i32(id);
    return true;
}

// The "[Name]" sub-chunk's text; false when there is none or it lacks its zero.
bool readName(CChunkFile& file, std::string& name)
{
    if (!file.gotoSubChunk())
        return false;
    const int32_t parent = file.getHeader().parent;
    bool found = false;
    // A damaged file may link its sub-chunks in a ring: each one is looked at once.
    std::unordered_set<int32_t> seen;
    do {
        if (!seen.insert(file.getHeader().ownOffset).second)
            break;
        // In a do-while loop, continue jumps to the condition, so gotoNextChunk() still moves on.
        if (strcasecmp(file.getHeader().name, "[Name]") != 0)
            continue;
        std::vector<uint8_t> data;
        // A failed read and a missing zero both end up as data.end(), which means no name.
        const auto zero = readChunkBytes(file, data) ? std::find(data.begin(), data.end(), 0) : data.end();
        if (zero != data.end()) {
            name.assign(data.begin(), zero);
            found = true;
        }
        // The first "[Name]" chunk decides, even when its text is unusable.
        break;
    } while (file.gotoNextChunk());
    // Goes back to the group chunk, because CTileGroups::load steps to the next group from there.
    file.gotoChunkAtPos(parent);
    return found;
}

bool nameMatches(const char* name, const char* pattern)
{
    if (!name)
        return false;
    const size_t length = std::strlen(pattern);
    // A star counts only as the last character. "Complex_*" compares eight characters, and "*"
    // alone compares none and so matches every name.
    if (length > 0 && pattern[length - 1] == '*')
        return strncasecmp(name, pattern, length - 1) == 0;
    return strcasecmp(name, pattern) == 0;
}

// Empty parts are kept: "a//b" gives "a", "", "b", and an empty text gives one empty part. Callers
// can therefore rely on parts[0].
std::vector<std::string> split(const std::string& text, const char* separators)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= text.size()) {
        // When no separator is left, npos is cut to the text's size. The next position is then
        // size + 1, which ends the loop.
        const size_t end = std::min(text.find_first_of(separators, at), text.size());
        parts.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return parts;
}

std::vector<std::string> words(const std::string& command)
{
    std::vector<std::string> out;
    for (std::string& w : split(command, " \t\r\n")) {
        if (!w.empty())
            out.push_back(std::move(w));
    }
    return out;
}

}  // namespace

bool CTileGroup::read(const CTiles& tiles, CChunkFile& file, const char* path)
{
    clear();
    const bool current = strcasecmp(file.getHeader().name, "[TileGroup.v]") == 0;
    const bool older = strcasecmp(file.getHeader().name, "[TileGroup]") == 0;
    std::vector<uint8_t> data;
    if ((!current && !older) || !readChunkBytes(file, data)) {
        logError("%s: group chunk '%s' skipped: not a tile group", path, file.getHeader().name);
        return false;
    }
    DataReader in(data);
    int16_t olderCount = 0;
    // The older form is just a 16-bit count and the tile numbers. It carries no id, so a new group
    // keeps -1 and load() gives it one. A negative count is refused by count32.
    const bool ok = current ? readCurrentForm(in, tiles, *this)
                            : in.i16(olderCount) && readTileNumbers(in, olderCount, tiles, *this);
    if (!ok) {
        logError("%s: group %d skipped: its counts reach past the chunk", path, id);
        clear();
        return false;
    }
    olderForm = older;
    std::string text;
    if (readName(file, text))
        name = text.c_str();
    return true;
}

// Cuts the links on both sides, so neither the parent nor the children keep a pointer to this
// group. The destructor relies on that. The id, flags, parentId and stored values are left as they
// are.
void CTileGroup::clear()
{
    name = _string();
    tiles.clear();
    for (CTileGroup* sub : subGroups) {
        // Sub-group lists and parent links are read from separate ids, so a listed sub-group may
        // have another parent, which it must keep.
        if (sub && sub->parent == this)
            sub->parent = nullptr;
    }
    if (parent) {
        auto& siblings = parent->subGroups;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        parent = nullptr;
    }
    subGroups.clear();
    pendingSubGroupIds.clear();
}

void CTileGroup::addTile(_TILE* tile)
{
    if (std::find(tiles.begin(), tiles.end(), tile) == tiles.end())
        tiles.push_back(tile);
}

void CTileGroup::getBounds(_rect& rect, bool startEmpty, bool withSubGroups) const
{
    // The start is inside out, so the first tile's left and top edges replace it. With startEmpty
    // false the rectangle passed in is widened instead, which the recursion below uses.
    if (startEmpty)
        rect.set(32767, 32767, 0, 0);
    for (const _TILE* tile : tiles) {
        // Clearing the low five bits turns 70 into 64, and a tile 32 wide there ends at 96.
        const int32_t x = tile->x & ~31, y = tile->y & ~31;
        rect.x0 = std::min(rect.x0, x);
        rect.y0 = std::min(rect.y0, y);
        rect.x1 = std::max(rect.x1, x + tile->width);
        rect.y1 = std::max(rect.y1, y + tile->height);
    }
    if (!withSubGroups)
        return;
    // This recursion has no guard of its own and ends only because linkGroups leaves out links
    // that close a loop.
    for (const CTileGroup* sub : subGroups)
        sub->getBounds(rect, false, true);
}

CTileGroup* CTileGroup::findSubGroup(const char* wanted, bool recursive) const
{
    for (CTileGroup* sub : subGroups) {
        if (sub->name.hasText() && strcasecmp(sub->name.c_str(), wanted) == 0)
            return sub;
    }
    if (!recursive)
        return nullptr;
    // Deeper levels are searched only after all direct sub-groups failed, so a direct match wins
    // over a nested one.
    for (CTileGroup* sub : subGroups) {
        if (CTileGroup* found = sub->findSubGroup(wanted, true))
            return found;
    }
    return nullptr;
}

CTileGroup* CTileGroup::findNextByName(const char* pattern) const
{
    // The walk starts at the parent, so the group's own name is never tried.
    for (CTileGroup* g = parent; g; g = g->parent) {
        if (g->name.hasText() && nameMatches(g->name.c_str(), pattern))
            return g;
    }
    return nullptr;
}

CTileGroup* CTileGroup::findByPath(const char* path) const
{
    if (!path || !*path)
        return nullptr;
    const std::vector<std::string> parts = split(path, "/");
    // The first part climbs and may end in a star; the other parts go down one level each by exact
    // name. For "Complex_x/c_ground", the ancestor Complex_x is found first, then its direct
    // sub-group c_ground. A trailing slash adds an empty part, which matches nothing.
    CTileGroup* group = findNextByName(parts[0].c_str());
    for (size_t i = 1; group && i < parts.size(); ++i)
        group = group->findSubGroup(parts[i].c_str(), false);
    return group;
}

void CTileGroup::getOffsetTo(const CTileGroup& other, bool otherWithSubGroups, bool centred, int32_t& dx,
                             int32_t& dy) const
{
    _rect own, theirs;
    getBounds(own, true, true);
    other.getBounds(theirs, true, otherWithSubGroups);
    dx = theirs.x0 - own.x0;
    dy = theirs.y0 - own.y0;
    // Moves the aim from the other group's corner to its middle: edges at 64 and 128 add (64 + 1)
    // / 2 = 32.
    if (centred) {
        dx += (theirs.x1 - theirs.x0 + 1) / 2;
        dy += (theirs.y1 - theirs.y0 + 1) / 2;
    }
}

bool CTileGroup::runCommands(ITileCommandHost& host, int32_t value, int32_t start, int32_t length, CTileGroup* target)
{
    if (length == 0)
        return false;
    // Summed in 64 bits, so a large start plus length can't overflow.
    const int64_t end = int64_t(start) + length;
    // One clock runs through all sub-groups: a WAIT in one script also delays the scripts after
    // it.
    int64_t sum = 0;
    for (CTileGroup* sub : subGroups) {
        if (!sub->name.hasText())
            continue;
        for (const std::string& command : split(sub->name.c_str(), ";")) {
            const std::vector<std::string> w = words(command);
            if (w.empty())
                continue;
            if (strcasecmp(w[0].c_str(), "WAIT") == 0) {
                sum += w.size() > 1 ? std::atoi(w[1].c_str()) : 0;
                // With start 0 and length 50, "WAIT 50" brings the sum to 50, which is not past
                // the end, so the walk goes on. Commands after it fail sum < end and belong to the
                // window that starts at 50.
                if (sum > end)
                    return false;
            }
            // A WAIT gets here too, but it is not in the command table, so execute() answers false
            // and does nothing. A target, when given, replaces the sub-group as the place paths
            // start from.
            if (sum >= start && sum < end)
                CTileCommands::execute(host, target ? *target : *sub, command.c_str(), value);
        }
    }
    return true;
}

}  // namespace zq
