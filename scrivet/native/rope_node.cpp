/*
 * Builds the immutable nodes of the rope: leaves over copied bytes, leaves over part of a shared
 * block, and branches whose counts are the sums of their children's.
 */
#include "scrivet/native/rope_node.h"

#include <algorithm>
#include <cstring>

namespace orvane {

RopeNode::Ptr RopeNode::leaf(std::string_view text) { return leaf({text}, Utf8Scan::measure(text)); }

// The metrics are taken as given, not measured, so they must describe exactly the joined pieces.
RopeNode::Ptr RopeNode::leaf(std::initializer_list<std::string_view> pieces, const TextMetrics &metrics)
{
    std::size_t size = 0;
    for (std::string_view piece : pieces)
        size += piece.size();
    std::shared_ptr<char[]> bytes = std::make_shared_for_overwrite<char[]>(size);
    char *out = bytes.get();
    for (std::string_view piece : pieces) {
        if (!piece.empty())
            std::memcpy(out, piece.data(), piece.size());
        out += piece.size();
    }
    return std::make_shared<const RopeNode>(std::move(bytes), size, metrics, nullptr, nullptr, 0);
}

RopeNode::Ptr RopeNode::slice(const Bytes &block, std::size_t from, std::size_t length, const TextMetrics &metrics)
{
    // The pointer shares ownership of the whole block but points at `from`, so slicing copies no
    // bytes.
    return std::make_shared<const RopeNode>(Bytes(block, block.get() + from), length, metrics, nullptr, nullptr, 0);
}

RopeNode::Ptr RopeNode::branch(Ptr left, Ptr right)
{
    // Counts and heights are read before the children are moved into the node, which would leave
    // both pointers null.
    const TextMetrics metrics = left->metrics() + right->metrics();
    const int height = std::max(left->height(), right->height()) + 1;
    return std::make_shared<const RopeNode>(nullptr, 0, metrics, std::move(left), std::move(right), height);
}

} // namespace orvane
