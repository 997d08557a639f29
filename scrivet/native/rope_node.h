#pragma once

#include "scrivet/native/utf8_scan.h"

#include <initializer_list>
#include <memory>
#include <string_view>

namespace orvane {

// One immutable node of the text tree. Leaves hold a UTF-8 chunk; branches
// hold two children and the sums of their counts. Nodes are shared between
// versions of a text, so a snapshot is a pointer copy.
//
// A leaf's bytes are shared and never written after the leaf is made: either
// a buffer of its own or a slice of a larger block (the blocks a file is read
// into). An edit never writes into them; it makes a new leaf.
class RopeNode {
public:
    using Ptr = std::shared_ptr<const RopeNode>;
    using Bytes = std::shared_ptr<const char[]>;

    // Leaves over a fresh copy of the text, or of pieces joined in order.
    static Ptr leaf(std::string_view text);
    static Ptr leaf(std::initializer_list<std::string_view> pieces, const TextMetrics &metrics);
    // A leaf over `length` bytes at `from` of a block that other leaves may
    // share; the block lives as long as any leaf over it.
    static Ptr slice(const Bytes &block, std::size_t from, std::size_t length, const TextMetrics &metrics);
    static Ptr branch(Ptr left, Ptr right);

    bool isLeaf() const { return !m_left; }
    std::string_view chunk() const { return {m_bytes.get(), m_size}; }
    // The leaf's own bytes shared: a split keeps both halves on them.
    const Bytes &bytes() const { return m_bytes; }
    const Ptr &left() const { return m_left; }
    const Ptr &right() const { return m_right; }
    const TextMetrics &metrics() const { return m_metrics; }
    int height() const { return m_height; }

    RopeNode(Bytes bytes, std::size_t size, const TextMetrics &metrics, Ptr left, Ptr right, int height)
        : m_bytes(std::move(bytes)), m_size(size), m_metrics(metrics), m_left(std::move(left)),
          m_right(std::move(right)), m_height(height)
    {
    }

private:
    Bytes m_bytes;
    std::size_t m_size = 0;
    TextMetrics m_metrics;
    Ptr m_left;
    Ptr m_right;
    int m_height = 0;
};

} // namespace orvane
