#pragma once
// The relations of the nine parties (0 to 8) towards each other, and the unit types each party
// may build for free.

#include "zqgen_lib/gamefuncs.h"

#include <cstdint>

namespace zq {

class CSerialBuffer;
class _datastream;

class CPartyRelations {
public:
    static constexpr uint8_t kHostile = 0;
    static constexpr uint8_t kNeutral = 1;
    static constexpr uint8_t kSelf = 16;

    CPartyRelations() { fill(); }
    virtual ~CPartyRelations() = default;
    // The size (i16, 9) and the 81 bytes, row by row.
    virtual void write(CSerialBuffer& buffer) const;
    // The stored size, then always 81 bytes whatever it says; false on a short stream.
    virtual bool read(_datastream& stream);

    // Every relation neutral, then each party's relation to itself self through setRelation.
    void reset();
    // Sets both (a, b) and (b, a) when both parties lie in 0..8; a host tells the clients while
    // the recording switch is on.
    void setRelation(uint8_t relation, int32_t a, int32_t b);

    // The recording switch: on only around the changes the clients must hear of (a script's
    // change of a relation, the level's party set-up); every machine resets the matrix itself.
    bool recording() const { return m_recording; }
    void setRecording(bool on) { m_recording = on; }

    // The byte of party a towards party b; neutral outside the matrix.
    uint8_t get(int32_t a, int32_t b) const;
    // Sets the byte of a towards b only, when both lie inside the matrix (no message).
    void set(int32_t a, int32_t b, uint8_t relation);

    const PartyRelationMatrix& matrix() const { return m_relations; }

private:
    void fill();

    PartyRelationMatrix m_relations{};
    bool m_recording = false;
};

// Turns the recording switch of the relations on for its lifetime, then back to what it was.
class CPartyRelationRecording {
public:
    explicit CPartyRelationRecording(CPartyRelations& relations)
        : m_relations(relations), m_was(relations.recording())
    {
        relations.setRecording(true);
    }
    ~CPartyRelationRecording() { m_relations.setRecording(m_was); }
    CPartyRelationRecording(const CPartyRelationRecording&) = delete;
    CPartyRelationRecording& operator=(const CPartyRelationRecording&) = delete;

private:
    CPartyRelations& m_relations;
    bool m_was;
};

// The game's party relations.
extern CPartyRelations g_partyRelations;

// The byte of party a towards party b in the game's relations.
uint8_t getPartyRelation(int32_t a, int32_t b);

// The party's free units: how many entries equal the type; removing the first such entry (false
// when none); appending the type.
int16_t countPartyFreeUnits(int32_t party, int16_t type);
bool removePartyFreeUnit(int32_t party, int16_t type);
void addPartyFreeUnit(int32_t party, int16_t type);

// The hostility tests on the game's party relations.
bool isPartyHostile(int32_t a, int32_t b);
bool isPartyHostileEitherWay(int32_t a, int32_t b);

}  // namespace zq
