/*
 * Keeps a square table of relation bytes, read as row party towards column party, so the two
 * directions of a pair can differ. Reads outside the table give neutral and writes there are
 * dropped. The free hostility tests pass the one global matrix to the overloads that take a
 * matrix.
 */
#include "objects/partyrelations.h"

namespace zq {

CPartyRelations g_partyRelations;

namespace {

bool inMatrix(int32_t p)
{
    return p >= 0 && p < kPartyCount;
}

}  // namespace

void CPartyRelations::reset()
{
    for (int32_t a = 0; a < kPartyCount; ++a)
        for (int32_t b = 0; b < kPartyCount; ++b)
            m_relations[a][b] = a == b ? kSelf : kNeutral;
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

bool isPartyHostile(int32_t a, int32_t b)
{
    return isPartyHostile(g_partyRelations.matrix(), a, b);
}

bool isPartyHostileEitherWay(int32_t a, int32_t b)
{
    return isPartyHostileEitherWay(g_partyRelations.matrix(), a, b);
}

}  // namespace zq
