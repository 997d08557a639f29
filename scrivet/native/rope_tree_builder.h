#pragma once

#include "scrivet/native/rope_tree.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace orvane {

// Builds a RopeTree from bytes that arrive in pieces (a file read block by
// block), so that a large file never exists as one whole string. Each byte
// is written once, into the large block where it stays: the caller reads
// straight into space() and commits, or appends. Committed bytes are checked
// as strict UTF-8 and counted in the same pass, and cut into leaves that are
// slices of the block; a block is never written again once its leaves are
// cut, so leaves share it as immutable bytes.
class RopeTreeBuilder {
public:
    static constexpr std::size_t kBlockBytes = std::size_t(4) << 20;

    class InvalidUtf8 : public std::runtime_error {
    public:
        explicit InvalidUtf8(std::int64_t at);
        // Byte position of the first invalid or unfinished sequence.
        std::int64_t position() const { return m_position; }

    private:
        std::int64_t m_position;
    };

    // `expectedBytes` (a file's size, 0 when unknown) sizes the blocks, so a
    // small file takes no more than it needs; the text may still turn out
    // longer or shorter.
    explicit RopeTreeBuilder(std::size_t blockBytes = kBlockBytes, std::int64_t expectedBytes = 0);

    // Room for up to `wanted` further bytes (at least one), in place.
    std::span<char> space(std::size_t wanted);
    // The first `n` bytes of the last space() now hold text. Throws
    // InvalidUtf8.
    void commit(std::size_t n);
    void append(std::string_view bytes);
    // Throws InvalidUtf8 when the text ended inside a sequence.
    RopeTree finish();

private:
    void startBlock();
    void cutLeaves(bool final);

    std::size_t m_blockBytes;
    std::int64_t m_expected;
    std::size_t m_unknownSize; // next block size while the length is unknown
    std::shared_ptr<char[]> m_block;
    std::size_t m_blockSize = 0;
    std::size_t m_filled = 0;
    std::size_t m_leafStart = 0;
    std::int64_t m_consumed = 0; // bytes already in leaves
    std::vector<RopeNode::Ptr> m_leaves;
};

} // namespace orvane
