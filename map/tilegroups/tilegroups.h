#pragma once
// The tile-group table of one tile-set slot, and the 63 tables of the map layer. Names are
// compared without regard to case; the tables are searched in index order.

#include <cstdint>
#include <memory>
#include <vector>

#include "map/tilegroups/tilegroup.h"

namespace zq {

class CTileGroups {
public:
    static constexpr int16_t kTableCount = 63;

    CTileGroups() = default;
    CTileGroups(const CTileGroups&) = delete;
    CTileGroups& operator=(const CTileGroups&) = delete;
    virtual ~CTileGroups() { clear(); }

    // Reads the groups of a tile set file; false (table empty) when it cannot be opened.
    bool load(const char* path, const CTiles& tiles);
    // Appends the group and answers its index; a new id when asked or when another group holds
    // its id.
    int32_t add(std::unique_ptr<CTileGroup> group, bool assignNewId);
    // Appends a new tile group of that name with a new id and answers it.
    CTileGroup* add(const char* name);
    // Parents and sub-groups from the ids read; missing ids and links that close a loop are left out.
    void linkGroups();
    // The first tile group of that name; null when none.
    CTileGroup* find(const char* name) const;
    CTileGroup* findById(int32_t id) const;
    void clear();
    // Frees the groups with any of the flag bits; the others lose their links to them (a freed
    // group's sub-groups stay, without parent). Answers how many went.
    int32_t removeFlagged(int16_t bits);
    // Orders the table (and every group's sub-groups) by the comparison, keeping the order of
    // groups it holds equal.
    void sort(bool (*less)(const CTileGroup&, const CTileGroup&));
    size_t size() const { return m_groups.size(); }
    CTileGroup* at(size_t i) const { return m_groups[i].get(); }

    int32_t nextId = 0;

private:
    std::vector<std::unique_ptr<CTileGroup>> m_groups;
};

// The tile-group tables of the 63 tile-set slots.
extern CTileGroups g_tileGroupTables[CTileGroups::kTableCount];

// The first tile group of that name in the tables, in index order, with its table's index;
// null (index untouched) when no table knows the name.
CTileGroup* findTileGroupInTables(const char* name, int16_t* tableIndex);

}  // namespace zq
