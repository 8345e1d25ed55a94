// The value contract: recycled storage, release and the float to integer conversion.

#include "zqscript_lib/values/scriptvar.h"

#include <new>
#include <vector>

#include "zqgen_lib/saturate.h"

namespace zq {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The address checker must see every variable's memory come and go.
constexpr size_t kPooledMax = 0;
#else
constexpr size_t kPooledMax = 128;
#endif
constexpr size_t kGrain = 16;
constexpr size_t kKeptPerSize = 256;

// Set once the thread's pool is gone: variables that outlive it (static objects) use the heap.
thread_local bool t_poolGone = false;

// Free blocks by size class (rounded up to kGrain); the memory goes back to the heap when the
// thread ends.
struct VarPool {
    std::vector<void*> free[kPooledMax / kGrain + 1];
    ~VarPool()
    {
        t_poolGone = true;
        for (std::vector<void*>& list : free) {
            for (void* memory : list)
                ::operator delete(memory);
        }
    }
};

thread_local VarPool t_pool;

size_t sizeClass(size_t size)
{
    return (size + kGrain - 1) / kGrain;
}

}  // namespace

void* CScriptVar::operator new(size_t size)
{
    if (size > kPooledMax || t_poolGone)
        return ::operator new(size);
    std::vector<void*>& list = t_pool.free[sizeClass(size)];
    if (list.empty())
        return ::operator new(sizeClass(size) * kGrain);
    void* memory = list.back();
    list.pop_back();
    return memory;
}

void CScriptVar::operator delete(void* memory, size_t size)
{
    if (!memory)
        return;
    if (size > kPooledMax || t_poolGone) {
        ::operator delete(memory);
        return;
    }
    std::vector<void*>& list = t_pool.free[sizeClass(size)];
    if (list.size() >= kKeptPerSize) {
        ::operator delete(memory);
        return;
    }
    list.push_back(memory);
}

void CScriptVar::release()
{
    if (!isReference() && refCount > 0)
        varFlags |= VF_LOOSE;
    if (refCount > 0) {
        varFlags |= VF_ORPHANED;
        return;
    }
    delete this;
}

int32_t scriptFloatToIntSaturated(float value)
{
    return truncateToLong(value);
}

}  // namespace zq
