#pragma once
// An object set: (object number, unique id) references in insertion order with one membership bit
// per object number; it survives the deletion of its members and purges them on request.

#include "objects/records/object.h"
#include "zqgen_lib/containers/bitarray.h"

#include <cstdint>
#include <vector>

namespace zq {

inline constexpr int32_t kObjectNumbers = 8192;

inline bool isObjectNumber(int32_t number)
{
    return number >= 0 && number < kObjectNumbers;
}

class CObjectVector {
public:
    CObjectVector() : m_bits(kObjectNumbers) {}
    virtual ~CObjectVector() = default;

    // False when the object's number is already present (or out of range).
    bool add(const _OBJECT* object);
    // An entry of the number that resolves to no object (its object was deleted): it holds the
    // number's place as a deleted member's entry does. False when the number is present already.
    bool addStale(int16_t number);
    // Clears the bit and erases the object's entry. An entry of the number held with another
    // unique id is stale: it is erased too, and the answer is false.
    bool remove(const _OBJECT* object);
    // Removes entry i when its bit is set; false (keeping the entry) otherwise.
    bool removeAt(int32_t index);
    // Removes every entry that no longer resolves, from the last to the first.
    void removeInvalid();
    void clear();
    bool contains(const _OBJECT* object) const;
    void addAll(const CObjectVector& other);
    void removeAll(const std::vector<_REFOBJ>& refs);
    // Fills the unique ids of entries read as numbers only (unique id 0).
    void resolveUids();

    const std::vector<_REFOBJ>& entries() const { return m_entries; }
    int32_t size() const { return int32_t(m_entries.size()); }
    const CBitArray& bits() const { return m_bits; }

private:
    std::vector<_REFOBJ> m_entries;
    CBitArray m_bits;
};

}  // namespace zq
