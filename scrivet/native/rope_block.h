#pragma once

#include <cstddef>
#include <memory>

namespace orvane {

// Fresh memory for text that nobody changes once it is written: the blocks a
// file's text is read into, whose slices the rope's leaves are.
class RopeBlock {
public:
    static constexpr std::size_t kHugePageBytes = std::size_t(2) << 20;

    // Blocks of a huge page or more are anonymous mappings on huge-page
    // boundaries, advised to be backed by huge pages: first touches of fresh
    // memory are most of the cost of opening a large file, and a 2 MB page
    // costs one fault where 4 KB pages cost 512. Smaller blocks come from the
    // heap. Throws std::bad_alloc when the memory is not there.
    static std::shared_ptr<char[]> allocate(std::size_t bytes);
};

} // namespace orvane
