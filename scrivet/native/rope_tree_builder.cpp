#include "scrivet/native/rope_tree_builder.h"

#include "scrivet/native/rope_block.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace orvane {

namespace {

// Bytes a block is started with when nothing says how many will come.
constexpr std::size_t kBuilderFirstUnknownBlock = std::size_t(64) << 10;
// A block always has room for an unfinished sequence carried over and more.
constexpr std::size_t kBuilderSmallestBlock = 16;

} // namespace

RopeTreeBuilder::InvalidUtf8::InvalidUtf8(std::int64_t at)
    : std::runtime_error("invalid UTF-8 at byte " + std::to_string(at)), m_position(at)
{
}

RopeTreeBuilder::RopeTreeBuilder(std::size_t blockBytes, std::int64_t expectedBytes)
    : m_blockBytes(std::max(blockBytes, kBuilderSmallestBlock)), m_expected(std::max<std::int64_t>(expectedBytes, 0)),
      m_unknownSize(std::min(kBuilderFirstUnknownBlock, m_blockBytes))
{
}

std::span<char> RopeTreeBuilder::space(std::size_t wanted)
{
    if (!m_block || m_filled == m_blockSize)
        startBlock();
    return {m_block.get() + m_filled, std::min(std::max<std::size_t>(wanted, 1), m_blockSize - m_filled)};
}

void RopeTreeBuilder::startBlock()
{
    // What follows the last leaf of a full block is a sequence cut by the
    // block's end (cutLeaves leaves no more): it moves to the next block,
    // the only bytes ever copied twice.
    const std::size_t carry = m_filled - m_leafStart;
    const std::int64_t seen = m_consumed + std::int64_t(carry);
    std::size_t size;
    if (m_expected > seen) {
        // One byte more than expected, so that the end of the file shows as
        // an empty read rather than a full block followed by an empty one.
        size = std::size_t(std::min<std::int64_t>(m_expected - seen + 1, std::int64_t(m_blockBytes)));
    } else {
        size = m_unknownSize;
        m_unknownSize = std::min(m_unknownSize * 2, m_blockBytes);
    }
    size = std::max(size + carry, kBuilderSmallestBlock);
    std::shared_ptr<char[]> block = RopeBlock::allocate(size);
    if (carry > 0)
        std::memcpy(block.get(), m_block.get() + m_leafStart, carry);
    m_block = std::move(block);
    m_blockSize = size;
    m_filled = carry;
    m_leafStart = 0;
}

void RopeTreeBuilder::commit(std::size_t n)
{
    m_filled += std::min(n, m_blockSize - m_filled);
    cutLeaves(false);
}

void RopeTreeBuilder::append(std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::span<char> room = space(bytes.size());
        std::memcpy(room.data(), bytes.data(), room.size());
        bytes.remove_prefix(room.size());
        commit(room.size());
    }
}

void RopeTreeBuilder::cutLeaves(bool final)
{
    const bool blockFull = m_filled == m_blockSize;
    while (m_leafStart < m_filled) {
        const std::size_t available = m_filled - m_leafStart;
        // A short leaf only where no more bytes can join it.
        if (available < RopeTree::kTargetLeafBytes && !blockFull && !final)
            return;
        const std::size_t take = std::min(available, RopeTree::kTargetLeafBytes);
        TextMetrics metrics;
        bool incomplete = false;
        const std::string_view window(m_block.get() + m_leafStart, take);
        const std::size_t valid = Utf8Scan::measureValidPrefix(window, metrics, &incomplete);
        // A sequence cut by the window's end belongs to the next leaf, or
        // to the next block when the window ends the block; at the end of
        // the text it is an error.
        if (valid < take && (!incomplete || (final && take == available)))
            throw InvalidUtf8(m_consumed + std::int64_t(valid));
        if (valid == 0)
            return;
        m_leaves.push_back(RopeNode::slice(m_block, m_leafStart, valid, metrics));
        m_leafStart += valid;
        m_consumed += std::int64_t(valid);
    }
}

RopeTree RopeTreeBuilder::finish()
{
    if (m_block)
        cutLeaves(true);
    if (m_leafStart < m_filled)
        throw InvalidUtf8(m_consumed);
    RopeTree tree = RopeTree::fromLeaves(m_leaves);
    m_leaves.clear();
    m_block.reset();
    return tree;
}

} // namespace orvane
