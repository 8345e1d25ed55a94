// The party relation matrix, its messages and saved form, and the parties' free units.
#include "objects/world/partyrelations.h"

#include "behaviour/party/party.h"
#include "objects/messages/groupmessages.h"
#include "zqgen_lib/io/datastream.h"

#include <algorithm>

namespace zq {

// Keeps the matrix of party relations, its saved form and the edits to the parties' lists of free
// unit types. setRelation writes both directions and may send a message, while set writes one
// direction silently. The free functions work on this one global matrix or on the record that
// partyRecord finds.
CPartyRelations g_partyRelations;

namespace {

bool inMatrix(int32_t p)
{
    return p >= 0 && p < kPartyCount;
}

}  // namespace

void CPartyRelations::fill()
{
    // Writes the cells directly, so construction sends no message.
    for (int32_t a = 0; a < kPartyCount; ++a)
        for (int32_t b = 0; b < kPartyCount; ++b)
            m_relations[a][b] = a == b ? kSelf : kNeutral;
}

void CPartyRelations::reset()
{
    for (auto& row : m_relations)
        std::fill(std::begin(row), std::end(row), kNeutral);
    // Goes through setRelation, so resetting while the recording switch is on also writes a
    // message for each party's own entry.
    for (int32_t party = 0; party < kPartyCount; ++party)
        setRelation(kSelf, party, party);
}

void CPartyRelations::setRelation(uint8_t relation, int32_t a, int32_t b)
{
    if (!inMatrix(a) || !inMatrix(b))
        return;
    m_relations[a][b] = relation;
    m_relations[b][a] = relation;
    if (m_recording)
        writeHostMessage(NetMsg<NETMSG_SETPARTYRELATION>{int16_t(a), int16_t(b), int16_t(relation)});
}

void CPartyRelations::write(CSerialBuffer& buffer) const
{
    buffer.writeShort(int16_t(kPartyCount));
    buffer.writeBlock(m_relations, int32_t(sizeof m_relations));
}

bool CPartyRelations::read(_datastream& stream)
{
    // Read only to move the stream past the size, so that the block starts at the first matrix
    // byte.
    stream.readShort();
    return stream.readBlock(m_relations, int32_t(sizeof m_relations));
}

uint8_t CPartyRelations::get(int32_t a, int32_t b) const
{
    if (!inMatrix(a) || !inMatrix(b))
        return kNeutral;
    return m_relations[a][b];
}

void CPartyRelations::set(int32_t a, int32_t b, uint8_t relation)
{
    if (!inMatrix(a) || !inMatrix(b))
        return;
    m_relations[a][b] = relation;
}

uint8_t getPartyRelation(int32_t a, int32_t b)
{
    return g_partyRelations.get(a, b);
}

int16_t countPartyFreeUnits(int32_t party, int16_t type)
{
    const _PARTY* record = partyRecord(party);
    // A party without a record counts as having no free units.
    return record ? int16_t(std::count(record->unitsForFree.begin(), record->unitsForFree.end(), type)) : 0;
}

bool removePartyFreeUnit(int32_t party, int16_t type)
{
    _PARTY* record = partyRecord(party);
    if (!record)
        return false;
    std::vector<int16_t>& units = record->unitsForFree;
    const auto it = std::find(units.begin(), units.end(), type);
    if (it == units.end())
        return false;
    // Takes out one entry and keeps the order of the rest: removing 5 from 5, 7, 5 leaves 7, 5.
    units.erase(it);
    return true;
}

void addPartyFreeUnit(int32_t party, int16_t type)
{
    if (_PARTY* record = partyRecord(party))
        record->unitsForFree.push_back(type);
}

bool isPartyHostile(int32_t a, int32_t b)
{
    return isPartyHostile(g_partyRelations.matrix(), a, b);
}

bool isPartyHostileEitherWay(int32_t a, int32_t b)
{
    return isPartyHostileEitherWay(g_partyRelations.matrix(), a, b);
}

}  // namespace zq
