#pragma once
// Counts the process's heap allocations while an AllocationScope lives. On
// glibc malloc and its kin are interposed, which catches operator new and
// the allocations of OpenCV and TBB as well; elsewhere only operator new is
// counted. Include in one translation unit only.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace orv_bench {

inline std::atomic<bool> g_counting{false};
inline std::atomic<std::size_t> g_allocations{0};

inline void note_allocation()
{
    if (g_counting.load(std::memory_order_relaxed))
        g_allocations.fetch_add(1, std::memory_order_relaxed);
}

class AllocationScope
{
public:
    AllocationScope()
        : m_start(g_allocations.load())
    {
        g_counting = true;
    }
    ~AllocationScope() { g_counting = false; }
    AllocationScope(const AllocationScope &) = delete;
    AllocationScope &operator=(const AllocationScope &) = delete;
    // Allocations since construction, on any thread.
    std::size_t count() const { return g_allocations.load() - m_start; }

private:
    std::size_t m_start;
};

} // namespace orv_bench

#if defined(__GLIBC__)
extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);
void *__libc_memalign(std::size_t, std::size_t);

void *malloc(std::size_t size) noexcept
{
    orv_bench::note_allocation();
    return __libc_malloc(size);
}
void *calloc(std::size_t n, std::size_t size) noexcept
{
    orv_bench::note_allocation();
    return __libc_calloc(n, size);
}
void *realloc(void *p, std::size_t size) noexcept
{
    orv_bench::note_allocation();
    return __libc_realloc(p, size);
}
void *memalign(std::size_t alignment, std::size_t size) noexcept
{
    orv_bench::note_allocation();
    return __libc_memalign(alignment, size);
}
void *aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    orv_bench::note_allocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void **out, std::size_t alignment, std::size_t size) noexcept
{
    orv_bench::note_allocation();
    void *p = __libc_memalign(alignment, size);
    if (!p)
        return 12; // ENOMEM
    *out = p;
    return 0;
}
}
#else
void *operator new(std::size_t size)
{
    orv_bench::note_allocation();
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t size) { return operator new(size); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
#endif
