#pragma once
// CObjectHandles: objects owned by a table and named by 32-bit handles, for the places where the
// game keeps an object in a 32-bit value (an item-database cell, a record slot). Handles start
// at 1; 0 means none. An unknown handle finds nothing.

#include <cstdint>
#include <map>
#include <memory>

namespace zq {

template <typename T>
class CObjectHandles {
public:
    CObjectHandles() = default;
    CObjectHandles(const CObjectHandles&) = delete;
    CObjectHandles& operator=(const CObjectHandles&) = delete;
    virtual ~CObjectHandles() = default;

    // Takes the object over and answers its new handle (0 for null).
    int32_t add(std::unique_ptr<T> object)
    {
        if (!object)
            return 0;
        if (m_next <= 0)
            m_next = 1;
        const int32_t handle = m_next++;
        m_objects[handle] = std::move(object);
        return handle;
    }
    T* find(int32_t handle) const
    {
        const auto it = m_objects.find(handle);
        return it == m_objects.end() ? nullptr : it->second.get();
    }
    // Deletes the object of the handle; unknown handles are ignored.
    void release(int32_t handle) { m_objects.erase(handle); }
    void clear() { m_objects.clear(); }
    size_t size() const { return m_objects.size(); }

private:
    std::map<int32_t, std::unique_ptr<T>> m_objects;
    int32_t m_next = 1;
};

}  // namespace zq
