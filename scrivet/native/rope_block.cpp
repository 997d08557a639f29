#include "scrivet/native/rope_block.h"

#include <cstdint>
#include <new>

#include <sys/mman.h>

namespace orvane {

std::shared_ptr<char[]> RopeBlock::allocate(std::size_t bytes)
{
    if (bytes < kHugePageBytes)
        return std::make_shared_for_overwrite<char[]>(bytes);
    const std::size_t length = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    // One huge page more than needed, so that an aligned start lies inside;
    // the parts before and after it go back at once.
    void *raw = mmap(nullptr, length + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    const auto rawStart = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t start = (rawStart + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    const std::size_t head = start - rawStart;
    if (head > 0)
        munmap(raw, head);
    if (kHugePageBytes - head > 0)
        munmap(reinterpret_cast<void *>(start + length), kHugePageBytes - head);
    auto *block = reinterpret_cast<char *>(start);
    // Advice only: where huge pages are off, the block works the same. A
    // tail short of a whole huge page keeps small pages, so that a block
    // sized to a file's end costs no more than that end.
    const std::size_t whole = bytes / kHugePageBytes * kHugePageBytes;
    madvise(block, whole, MADV_HUGEPAGE);
    return std::shared_ptr<char[]>(block, [length](char *p) { munmap(p, length); });
}

} // namespace orvane
