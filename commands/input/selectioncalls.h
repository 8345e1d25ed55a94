#pragma once
// The local player's selection, quick-select groups, interface commands and chat input line as
// the shell's key commands use them. The selection is the lock list (objects/orders/locklist.h);
// a client's selection requests and the rectangle selections are logged until the selection code
// is part of the build.

#include "objects/records/object.h"
#include "zqgen_lib/geometry/rect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zq {

class _datastream;

struct cui_selectionState {
    // 1: own units.
    int16_t kind = 0;
    bool destinationSet = false;
    int32_t destinationX = 0;
    int32_t destinationY = 0;
};
extern cui_selectionState g_selection;

// The first object of the selection (the second when the first's type has item-database column
// 102 set); null when nothing is selected.
_OBJECT* getFirstSelectedObject();
// The selected objects in selection order.
std::vector<_OBJECT*> cui_collectSelected();
// Adds the object (its command group) to the selection.
void cui_selectObject(_OBJECT* object);
// Clears the local player's selection and tells the host.
void cui_deselectAll();
// A client's selection request for the object at a map point.
void cui_onSelectRect(int32_t mapX, int32_t mapY);

// The host-side lock state of the selection; a new selection clears it.
extern int16_t g_lockState;
// Player input is enabled by the scripts and not blocked.
bool cui_isEnabled();
// The player-input switch of the scripts (on at program start). The level start turns it off
// after releasing what the player held; leaving the game turns it on again.
void cui_enable(bool enable);
// The local player's objects inside the screen rectangle (corners ordered).
std::vector<_OBJECT*> cui_collectOwnObjectsInRect(const _rect& rect);
// A client's rectangle selection over the screen rectangle.
void cui_onSelectRect(const _rect& rect);
// Gives the selection a destination or target at the clicked place.
void cui_onCommandClick(const _rect& rect);
// The unique id of a quick-select group's first object; -1 when the group is empty.
int32_t cui_getQsFirstObjectUid(int32_t group);
// The first member of quick-select group n (0..9) that is still a live object; null when none is.
_OBJECT* getQsFirstLiveMember(int32_t group);

// The ten quick-select groups (unique ids) the key commands store and recall.
// Stored form: i32 group count (10), then per group i32 count and that many i32 unique ids.
class cui_qs {
public:
    static constexpr int32_t kGroups = 10;

    virtual ~cui_qs() = default;
    void assign(int32_t group, const std::vector<int32_t>& uids);
    const std::vector<int32_t>& group(int32_t index) const { return m_groups[std::size_t(index)]; }
    void clear();
    void save(_datastream& stream) const;
    // Replaces the groups; false (the groups as they were) when the block is damaged.
    bool load(_datastream& stream);

private:
    std::array<std::vector<int32_t>, 10> m_groups;
};
extern cui_qs g_quickSelect;

int16_t ITIF_NewDestination(_OBJECT* object, int32_t mapX, int32_t mapY);
// Selects the object alone on the host and in single play (answers 1); a client's request is
// logged (answers 0).
int16_t ITIF_SelectObject(_OBJECT* object, int32_t mapX, int32_t mode);

// The chat input line: 0 closed, 2 open.
extern int32_t g_chatInputState;
void chatSend();
void resetChatInputWindow();

// ---- used by the interface commands (least forms until the selection module fills them) ----
// Pending building type 0; on a client cui_deselectAll; every object unlocked, the markers freed.
void cui_resetSelection();
// Adds the object's set or squad to the selection and makes the whole selection one set (least
// form: the object is locked).
void cui_groupObjects(_OBJECT* object);
// The object and the first selected object's squad join (least form: nothing).
void cui_joinSelectedSquad(_OBJECT* object);

}  // namespace zq
