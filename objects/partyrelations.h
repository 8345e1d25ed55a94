#pragma once
// The relations of the nine parties (0 to 8) towards each other.

#include "zqgen_lib/gamefuncs.h"

#include <cstdint>

namespace zq {

class CPartyRelations {
public:
    static constexpr uint8_t kHostile = 0;
    static constexpr uint8_t kNeutral = 1;
    static constexpr uint8_t kSelf = 16;

    CPartyRelations() { reset(); }
    virtual ~CPartyRelations() = default;

    // Every relation neutral, each party's relation to itself self.
    void reset();

    // The byte of party a towards party b; neutral outside the matrix.
    uint8_t get(int32_t a, int32_t b) const;
    // Sets the byte of a towards b when both lie inside the matrix.
    void set(int32_t a, int32_t b, uint8_t relation);

    const PartyRelationMatrix& matrix() const { return m_relations; }

private:
    PartyRelationMatrix m_relations{};
};

// The game's party relations.
extern CPartyRelations g_partyRelations;

// The hostility tests on the game's party relations.
bool isPartyHostile(int32_t a, int32_t b);
bool isPartyHostileEitherWay(int32_t a, int32_t b);

}  // namespace zq
