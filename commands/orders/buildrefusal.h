#pragma once
// Why an order to build placed no construction site, and the line that tells the player.

#include <cstdint>

namespace zq {

enum class BuildRefusal {
    None,        // the site stands
    Price,       // the party cannot pay the price
    Restricted,  // a building restriction of the party forbids the place
    Ground,      // the tiles there do not take the building
    NoPath,      // no path leads the builder there
    Moving,      // a group movement under way took the point
    Failed,      // the site could not be made (the payment went back)
};

// The interface's refusal sound (item-database row SOUND_GUI_REFUSED) that goes with the line.
inline constexpr int32_t kRefusedSound = 1290;

// The player's line for a refusal ("" for None).
const char* buildRefusalText(BuildRefusal refusal);

// Why the last call of CGroupCmdUtils::addBuildBuilding placed no site (None when it placed one).
BuildRefusal lastBuildRefusal();

}  // namespace zq
