#pragma once

#include "scrivet/native/rope_node.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// A text as a height-balanced tree of UTF-8 chunks. Every position query and
// edit walks one root-to-leaf path, so costs grow with log n; edits build a
// new tree that shares all untouched nodes with the old one. Offsets count
// Unicode scalars, lines are split at "\n"; out-of-range arguments are
// clamped to the text.
class RopeTree {
public:
    // Leaves are cut near this size when built, and never grow past the max.
    static constexpr std::size_t kTargetLeafBytes = 2048;
    static constexpr std::size_t kMaxLeafBytes = 4096;

    RopeTree() = default;
    explicit RopeTree(RopeNode::Ptr root) : m_root(std::move(root)) {}
    // `utf8` must already be valid UTF-8.
    static RopeTree fromUtf8(std::string_view utf8);
    // A perfectly balanced tree over leaves given in text order.
    static RopeTree fromLeaves(const std::vector<RopeNode::Ptr> &leaves);

    std::int64_t lenChars() const { return m_root ? m_root->metrics().scalars : 0; }
    std::int64_t lenBytes() const { return m_root ? m_root->metrics().bytes : 0; }
    std::int64_t lenUtf16() const { return m_root ? m_root->metrics().utf16 : 0; }
    std::int64_t lenLines() const { return (m_root ? m_root->metrics().newlines : 0) + 1; }

    RopeTree inserted(std::int64_t offset, std::string_view utf8) const;
    RopeTree removed(std::int64_t start, std::int64_t end) const;

    std::string text() const;
    std::string slice(std::int64_t start, std::int64_t end) const;
    std::string line(std::int64_t index) const;
    std::int64_t lineToChar(std::int64_t line) const;
    std::int64_t charToLine(std::int64_t offset) const;
    // The line's length in scalars, without its break.
    std::int64_t lineLength(std::int64_t line) const;
    // Every line's length in UTF-16 units, without its break, in one pass
    // over the text: a whole document's lines without making their texts.
    std::vector<std::int64_t> lineUtf16Lengths() const;
    std::int64_t charToUtf16(std::int64_t offset) const;
    std::int64_t utf16ToChar(std::int64_t position) const;
    std::int64_t charToByte(std::int64_t offset) const;

    // Calls fn with the chunks covering bytes [fromByte, end), in order; fn
    // returns false to stop.
    void forEachChunk(std::int64_t fromByte, const std::function<bool(std::string_view)> &fn) const;
    // Chunks covering bytes [0, toByte), last first.
    void forEachChunkBackward(std::int64_t toByte, const std::function<bool(std::string_view)> &fn) const;

    const RopeNode::Ptr &root() const { return m_root; }
    // Tree shape checks for tests: heights balanced, sums consistent.
    bool isBalanced() const;

private:
    std::int64_t clampOffset(std::int64_t offset) const;

    RopeNode::Ptr m_root;
};

} // namespace orvane
