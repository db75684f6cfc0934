#include "image/block_memory.h"

#include <sys/mman.h>

#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "base/build_kind.h"

namespace block_memory {

namespace {

constexpr bool kPooled = !kAddressSanitizer;  // the sanitizer sees each block as its own allocation

constexpr size_t kSlabShift = 21;
constexpr size_t kSlabBytes = size_t(1) << kSlabShift;
constexpr size_t kMinShift = 4;  // 16 bytes: a free block holds the link to the next
constexpr size_t kMaxShift = 16;
constexpr size_t kClasses = kMaxShift - kMinShift + 1;
// A slab that empties is kept for the next allocations, not unmapped: memory the process has
// touched costs nothing to touch again, while new memory costs a fault per page (and, on a
// virtual machine that hands freed memory back to its host, a fault at the host too). The few
// most recently emptied stay as they are, for painting that frees and commits blocks all the
// time; the others are marked free to the system, which takes them back only when it runs short
// and otherwise leaves them in place to be reused without a fault.
constexpr size_t kHotEmptySlabs = 64;
// The general allocator's blocks are aligned as the pooled ones are: a power of two to its size
// up to a page, any block at least to a cache line.
constexpr size_t kLineBytes = 64;
constexpr size_t kPageBytes = 4096;
std::align_val_t GeneralAlign(size_t bytes)
{
    if ((bytes & (bytes - 1)) != 0 || bytes <= kLineBytes) return std::align_val_t{kLineBytes};
    return std::align_val_t{bytes < kPageBytes ? bytes : kPageBytes};
}

struct Slab {
    uint8_t* base = nullptr;
    size_t cls = 0;
    uint32_t capacity = 0;
    uint32_t live = 0;
    uint32_t bumped = 0;  // blocks ever cut from the fresh end of the slab
    void* freeList = nullptr;
    Slab* prev = nullptr;  // in the list of its class's slabs with room
    Slab* next = nullptr;
    bool listed = false;
};

class Pool {
public:
    uint8_t* allocate(size_t cls)
    {
        std::lock_guard lk(m_mutex);
        Slab* s = m_withRoom[cls];
        if (!s) {
            s = newSlab(cls);
            if (!s) return nullptr;
            link(s);
        }
        uint8_t* p;
        if (s->freeList) {
            p = static_cast<uint8_t*>(s->freeList);
            s->freeList = *static_cast<void**>(s->freeList);
        } else {
            p = s->base + (size_t(s->bumped) << (cls + kMinShift));
            ++s->bumped;
        }
        ++s->live;
        m_inUse += size_t(1) << (cls + kMinShift);
        if (!s->freeList && s->bumped == s->capacity) unlink(s);
        return p;
    }

    // count blocks from the fresh end of one slab.
    uint8_t* allocateRun(size_t cls, size_t count)
    {
        const size_t capacity = kSlabBytes >> (cls + kMinShift);
        if (count == 0 || count > capacity) return nullptr;
        std::lock_guard lk(m_mutex);
        Slab* s = m_withRoom[cls];
        if (!s || s->capacity - s->bumped < count) {
            s = newSlab(cls);
            if (!s) return nullptr;
            link(s);
        }
        uint8_t* p = s->base + (size_t(s->bumped) << (cls + kMinShift));
        s->bumped += uint32_t(count);
        s->live += uint32_t(count);
        m_inUse += count << (cls + kMinShift);
        if (!s->freeList && s->bumped == s->capacity) unlink(s);
        return p;
    }

    void free(uint8_t* p)
    {
        std::lock_guard lk(m_mutex);
        Slab* last = nullptr;
        Slab* s = slabOf(p, last);
        if (!s) return;
        *reinterpret_cast<void**>(p) = s->freeList;
        s->freeList = p;
        --s->live;
        m_inUse -= size_t(1) << (s->cls + kMinShift);
        if (s->live == 0) {
            if (s->listed) unlink(s);
            m_slabs.erase(reinterpret_cast<uintptr_t>(s->base) >> kSlabShift);
            releaseSlab(s);
            return;
        }
        if (!s->listed) link(s);
    }

    void freeMany(uint8_t* const* blocks, size_t count)
    {
        std::lock_guard lk(m_mutex);
        // Neighbouring blocks of an image mostly share a slab: it is looked up once for them.
        // The blocks are first counted off their slabs; those of a slab that empties go back
        // with it, without being linked into its list of free blocks: their memory, likely
        // long out of the caches, is not touched.
        Slab* last = nullptr;
        for (size_t i = 0; i < count; ++i)
            if (Slab* s = blocks[i] ? slabOf(blocks[i], last) : nullptr) {
                --s->live;
                m_inUse -= size_t(1) << (s->cls + kMinShift);
            }
        last = nullptr;
        for (size_t i = 0; i < count; ++i) {
            Slab* s = blocks[i] ? slabOf(blocks[i], last) : nullptr;
            if (!s) continue;
            if (s->live == 0) {
                if (s->listed) unlink(s);
                m_slabs.erase(reinterpret_cast<uintptr_t>(s->base) >> kSlabShift);
                releaseSlab(s);
                last = nullptr;
                continue;
            }
            *reinterpret_cast<void**>(blocks[i]) = s->freeList;
            s->freeList = blocks[i];
            if (!s->listed) link(s);
        }
    }

    size_t inUse()
    {
        std::lock_guard lk(m_mutex);
        return m_inUse;
    }

    size_t held()
    {
        std::lock_guard lk(m_mutex);
        return (m_slabs.size() + m_hot.size() + m_cold.size()) * kSlabBytes;
    }

private:
    // The slab of block p, or nullptr when it is not ours (a caller's fault, left alone); last
    // is the slab found before, tried first, and becomes this one.
    Slab* slabOf(uint8_t* p, Slab*& last)
    {
        const uintptr_t key = reinterpret_cast<uintptr_t>(p) >> kSlabShift;
        if (last && (reinterpret_cast<uintptr_t>(last->base) >> kSlabShift) == key) return last;
        auto it = m_slabs.find(key);
        last = it == m_slabs.end() ? nullptr : it->second;
        return last;
    }

    Slab* newSlab(size_t cls)
    {
        uint8_t* base = nullptr;
        if (!m_hot.empty()) {
            base = m_hot.back();
            m_hot.pop_back();
        } else if (!m_cold.empty()) {
            base = m_cold.back();
            m_cold.pop_back();
        } else {
            base = mapSlab();
            if (!base) return nullptr;
        }
        Slab* s;
        try {
            s = new Slab;
            m_slabs.emplace(reinterpret_cast<uintptr_t>(base) >> kSlabShift, s);
        } catch (const std::bad_alloc&) {
            ::munmap(base, kSlabBytes);
            return nullptr;
        }
        s->base = base;
        s->cls = cls;
        s->capacity = uint32_t(kSlabBytes >> (cls + kMinShift));
        return s;
    }

    void releaseSlab(Slab* s)
    {
        uint8_t* base = s->base;
        delete s;
        try {
            if (m_hot.size() < kHotEmptySlabs) {
                m_hot.push_back(base);
                return;
            }
#ifdef MADV_FREE
            m_cold.push_back(base);
            ::madvise(base, kSlabBytes, MADV_FREE);
            return;
#endif
        } catch (const std::bad_alloc&) {
        }
        ::munmap(base, kSlabBytes);
    }

    // A slab aligned to its size, so that a block's slab is found from its address.
    static uint8_t* mapSlab()
    {
        void* m = ::mmap(nullptr, 2 * kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) return nullptr;
        const uintptr_t raw = reinterpret_cast<uintptr_t>(m);
        const uintptr_t aligned = (raw + kSlabBytes - 1) & ~(kSlabBytes - 1);
        if (aligned > raw) ::munmap(m, aligned - raw);
        const uintptr_t tail = aligned + kSlabBytes, end = raw + 2 * kSlabBytes;
        if (end > tail) ::munmap(reinterpret_cast<void*>(tail), end - tail);
        uint8_t* base = reinterpret_cast<uint8_t*>(aligned);
#ifdef MADV_HUGEPAGE
        ::madvise(base, kSlabBytes, MADV_HUGEPAGE);
#endif
        return base;
    }

    void link(Slab* s)
    {
        Slab*& head = m_withRoom[s->cls];
        s->prev = nullptr;
        s->next = head;
        if (head) head->prev = s;
        head = s;
        s->listed = true;
    }

    void unlink(Slab* s)
    {
        if (s->prev)
            s->prev->next = s->next;
        else
            m_withRoom[s->cls] = s->next;
        if (s->next) s->next->prev = s->prev;
        s->prev = s->next = nullptr;
        s->listed = false;
    }

    std::mutex m_mutex;
    size_t m_inUse = 0;
    Slab* m_withRoom[kClasses] = {};
    std::unordered_map<uintptr_t, Slab*> m_slabs;
    std::vector<uint8_t*> m_hot;   // empty slabs as they were left
    std::vector<uint8_t*> m_cold;  // empty slabs the system may take back
};

// Made once and never destroyed: images that live until the program ends (statics) free their
// blocks after every other static is gone.
Pool& ThePool()
{
    static Pool* pool = new Pool;
    return *pool;
}

// The class of a pooled size, or kClasses for a size the general allocator serves.
size_t ClassOf(size_t bytes)
{
    if (!kPooled || bytes == 0 || (bytes & (bytes - 1)) != 0 || bytes > (size_t(1) << kMaxShift)) return kClasses;
    size_t shift = 0;
    while ((size_t(1) << shift) < bytes) ++shift;
    return shift <= kMinShift ? 0 : shift - kMinShift;
}

}  // namespace

uint8_t* Allocate(size_t bytes)
{
    const size_t cls = ClassOf(bytes);
    if (cls == kClasses) return static_cast<uint8_t*>(::operator new(bytes, GeneralAlign(bytes), std::nothrow));
    return ThePool().allocate(cls);
}

uint8_t* AllocateRun(size_t bytes, size_t count)
{
    const size_t cls = ClassOf(bytes);
    // Blocks smaller than the smallest slab block would not lie bytes apart.
    if (cls == kClasses || bytes < (size_t(1) << kMinShift)) return nullptr;
    return ThePool().allocateRun(cls, count);
}

void Free(uint8_t* p, size_t bytes)
{
    if (!p) return;
    if (ClassOf(bytes) == kClasses) {
        ::operator delete(p, GeneralAlign(bytes));
        return;
    }
    ThePool().free(p);
}

void FreeMany(uint8_t* const* blocks, size_t count, size_t bytes)
{
    if (ClassOf(bytes) == kClasses) {
        for (size_t i = 0; i < count; ++i)
            if (blocks[i]) ::operator delete(blocks[i], GeneralAlign(bytes));
        return;
    }
    ThePool().freeMany(blocks, count);
}

bool UsesSlabs()
{
    return kPooled;
}

size_t BytesInUse()
{
    return ThePool().inUse();
}

size_t SlabBytesHeld()
{
    return ThePool().held();
}

}  // namespace block_memory
