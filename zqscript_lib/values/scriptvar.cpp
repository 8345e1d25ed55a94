// The value contract: recycled storage, release and the float to integer conversion.

#include "zqscript_lib/values/scriptvar.h"

#include <new>

#include "zqgen_lib/geometry/saturate.h"

namespace zq {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// The address checker must see every variable's memory come and go.
constexpr size_t kPooledMax = 0;
#else
constexpr size_t kPooledMax = 128;
#endif
constexpr size_t kGrain = 16;
// The free blocks kept per size class come to at most this many bytes: enough for the elements of
// an array of some ten thousand ints or floats to be made and let go again without the heap.
constexpr size_t kKeptBytesPerSize = size_t{1} << 20;

// Set once the thread's pool is gone: variables that outlive it (static objects) use the heap.
thread_local bool t_poolGone = false;

// Free blocks by size class (rounded up to kGrain), each list linked through the blocks
// themselves; the memory goes back to the heap when the thread ends.
struct VarPool {
    struct Block {
        Block* next;
    };
    static constexpr size_t kClasses = kPooledMax / kGrain + 1;

    Block* head[kClasses] = {};
    size_t kept[kClasses] = {};

    ~VarPool()
    {
        t_poolGone = true;
        for (Block*& list : head) {
            while (list) {
                Block* block = list;
                list = block->next;
                ::operator delete(block);
            }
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
    const size_t c = sizeClass(size);
    VarPool::Block* block = t_pool.head[c];
    if (!block)
        return ::operator new(c * kGrain);
    t_pool.head[c] = block->next;
    --t_pool.kept[c];
    return block;
}

void CScriptVar::operator delete(void* memory, size_t size)
{
    if (!memory)
        return;
    if (size > kPooledMax || t_poolGone) {
        ::operator delete(memory);
        return;
    }
    const size_t c = sizeClass(size);
    if (t_pool.kept[c] * c * kGrain >= kKeptBytesPerSize) {
        ::operator delete(memory);
        return;
    }
    auto* block = static_cast<VarPool::Block*>(memory);
    block->next = t_pool.head[c];
    t_pool.head[c] = block;
    ++t_pool.kept[c];
}

void CScriptVar::release()
{
    if (refCount > 0) {
        if (!isReference())
            varFlags |= VF_LOOSE;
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
