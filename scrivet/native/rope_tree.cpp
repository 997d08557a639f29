/*
 * Implements the text tree as a persistent structure: edits return a tree and leave the old one as
 * it was. A small edit walks down to one leaf, replaces it and rebuilds the branches above; other
 * edits split the tree at offsets and join the parts, with rotations keeping sibling heights
 * within one of each other. Position queries descend by the count they are asked in, add up what
 * the subtrees passed on the left hold, and finish with a scan inside one leaf. A null root is an
 * empty text, so code that descends has to rule it out first.
 */
#include "scrivet/native/rope_tree.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace orvane {

namespace {

using RopePtr = RopeNode::Ptr;

// Turns A (B C) into (A B) C, which keeps the text order. The right child must be a branch. New
// branches are made because nodes may be shared with other trees.
RopePtr ropeRotateLeft(const RopePtr &n)
{
    const RopePtr &r = n->right();
    return RopeNode::branch(RopeNode::branch(n->left(), r->left()), r->right());
}

RopePtr ropeRotateRight(const RopePtr &n)
{
    const RopePtr &l = n->left();
    return RopeNode::branch(l->left(), RopeNode::branch(l->right(), n->right()));
}

// The two joins keep the AVL shape: the shorter tree is hung on the spine of
// the taller one at the first node of about its height, and the path back up
// is rebalanced. The cost is the difference of the heights.
RopePtr ropeJoinRight(const RopePtr &a, const RopePtr &b)
{
    // Callers make sure that `a` is at least two levels taller than `b`, so `a` is a branch here.
    // The recursive call keeps this true, since it is reached only when `c` is that much taller as
    // well.
    const RopePtr &l = a->left();
    const RopePtr &c = a->right();
    if (c->height() <= b->height() + 1) {
        RopePtr t = RopeNode::branch(c, b);
        if (t->height() <= l->height() + 1)
            return RopeNode::branch(l, t);
        // Example: `l` is a leaf, `c` a branch of leaves c1 and c2, and `b` a leaf. Then `t` has
        // height 2 against 0; turning it into c1 (c2 b) first lets the left rotation give (l c1)
        // (c2 b), which is level.
        return ropeRotateLeft(RopeNode::branch(l, ropeRotateRight(t)));
    }
    RopePtr t = ropeJoinRight(c, b);
    RopePtr joined = RopeNode::branch(l, t);
    if (t->height() <= l->height() + 1)
        return joined;
    return ropeRotateLeft(joined);
}

// Mirror image of ropeJoinRight: `b` is the taller tree, and `a` is hung on its left spine.
RopePtr ropeJoinLeft(const RopePtr &a, const RopePtr &b)
{
    const RopePtr &c = b->left();
    const RopePtr &r = b->right();
    if (c->height() <= a->height() + 1) {
        RopePtr t = RopeNode::branch(a, c);
        if (t->height() <= r->height() + 1)
            return RopeNode::branch(t, r);
        return ropeRotateRight(RopeNode::branch(ropeRotateLeft(t), r));
    }
    RopePtr t = ropeJoinLeft(a, c);
    RopePtr joined = RopeNode::branch(t, r);
    if (t->height() <= r->height() + 1)
        return joined;
    return ropeRotateRight(joined);
}

RopePtr ropeJoin(const RopePtr &a, const RopePtr &b)
{
    // Empty sides are dropped here, so neither the nulls that a split returns nor empty leaves end
    // up under a branch.
    if (!a || a->metrics().bytes == 0)
        return b;
    if (!b || b->metrics().bytes == 0)
        return a;
    // Merging small neighbours keeps repeated splits from leaving ever more tiny leaves. The
    // counts are added, so the joined text need not be scanned again.
    if (a->isLeaf() && b->isLeaf() && a->chunk().size() + b->chunk().size() <= RopeTree::kMaxLeafBytes)
        return RopeNode::leaf({a->chunk(), b->chunk()}, a->metrics() + b->metrics());
    if (a->height() > b->height() + 1)
        return ropeJoinRight(a, b);
    if (b->height() > a->height() + 1)
        return ropeJoinLeft(a, b);
    return RopeNode::branch(a, b);
}

// Gives the first `k` characters and the rest as two trees, with null for an empty side. The
// pieces cut off on the way down are joined again on the way back, so both results stay balanced.
std::pair<RopePtr, RopePtr> ropeSplit(const RopePtr &n, std::int64_t k)
{
    if (!n)
        return {};
    if (k <= 0)
        return {nullptr, n};
    if (k >= n->metrics().scalars)
        return {n, nullptr};
    if (n->isLeaf()) {
        // Both halves stay on the leaf's bytes, which nothing ever writes.
        const std::string_view chunk = n->chunk();
        const std::size_t b = Utf8Scan::byteOfScalar(chunk, k);
        const TextMetrics head = Utf8Scan::measure(chunk.substr(0, b));
        // Only the head is scanned; the tail's counts are the leaf's minus the head's. As `k` lies
        // strictly inside the leaf, neither half is empty.
        return {RopeNode::slice(n->bytes(), 0, b, head),
                RopeNode::slice(n->bytes(), b, chunk.size() - b, n->metrics() - head)};
    }
    const std::int64_t ls = n->left()->metrics().scalars;
    if (k == ls)
        return {n->left(), n->right()};
    if (k < ls) {
        auto [l, r] = ropeSplit(n->left(), k);
        return {l, ropeJoin(r, n->right())};
    }
    // With 5 characters on the left, a split at 7 becomes a split at 2 in the right subtree.
    auto [l, r] = ropeSplit(n->right(), k - ls);
    return {ropeJoin(n->left(), l), r};
}

// Needs at least one leaf, as an empty range would never reach the end of the recursion. The
// halves differ by one leaf at most, 5 giving 2 and 3, which keeps sibling heights within one.
RopePtr ropeBuild(const std::vector<RopePtr> &leaves, std::size_t lo, std::size_t hi)
{
    if (hi - lo == 1)
        return leaves[lo];
    const std::size_t mid = lo + (hi - lo) / 2;
    return RopeNode::branch(ropeBuild(leaves, lo, mid), ropeBuild(leaves, mid, hi));
}

// A root-to-leaf path, rebuilt bottom-up around a replaced leaf.
struct RopePath {
    // The node pointers own nothing, so the tree that was walked must stay alive until `rebuild`
    // has run.
    std::vector<std::pair<const RopeNode *, bool>> steps; // node, went left

    // Does no balancing: the replacement must have the height of the node it stands for, as one
    // leaf put in place of another has. The siblings off the path are shared with the old tree.
    RopePtr rebuild(RopePtr child) const
    {
        for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
            const RopeNode *node = it->first;
            child = it->second ? RopeNode::branch(std::move(child), node->right())
                               : RopeNode::branch(node->left(), std::move(child));
        }
        return child;
    }
};

// Appends characters `s` to `e`, counted from the start of this subtree. With 5 characters on the
// left, the range 3 to 8 becomes 3 to 5 there and 0 to 3 on the right.
void ropeAppend(const RopePtr &n, std::int64_t s, std::int64_t e, std::string &out)
{
    if (!n || s >= e)
        return;
    if (n->isLeaf()) {
        const std::string_view c = n->chunk();
        const std::size_t b1 = Utf8Scan::byteOfScalar(c, s);
        const std::size_t b2 = b1 + Utf8Scan::byteOfScalar(c.substr(b1), e - s);
        out.append(c.substr(b1, b2 - b1));
        return;
    }
    const std::int64_t ls = n->left()->metrics().scalars;
    if (s < ls)
        ropeAppend(n->left(), s, std::min(e, ls), out);
    if (e > ls)
        ropeAppend(n->right(), std::max<std::int64_t>(s - ls, 0), e - ls, out);
}

// Returns false once `fn` has asked to stop, and the callers up the recursion pass that on. An
// empty subtree counts as not stopped.
bool ropeForward(const RopePtr &n, std::int64_t fromByte, const std::function<bool(std::string_view)> &fn)
{
    if (!n || fromByte >= n->metrics().bytes)
        return true;
    if (n->isLeaf())
        return fn(n->chunk().substr(std::size_t(std::max<std::int64_t>(fromByte, 0))));
    const std::int64_t lb = n->left()->metrics().bytes;
    if (fromByte < lb && !ropeForward(n->left(), fromByte, fn))
        return false;
    // This goes negative when the start lay in the left subtree: from byte 10 with 100 bytes on
    // the left it is -90, which the leaf case reads as its beginning.
    return ropeForward(n->right(), fromByte - lb, fn);
}

// Visits the right subtree before the left one. The chunk that holds `toByte` is cut there, and
// later ones are skipped.
bool ropeBackward(const RopePtr &n, std::int64_t toByte, const std::function<bool(std::string_view)> &fn)
{
    if (!n || toByte <= 0)
        return true;
    if (n->isLeaf())
        return fn(n->chunk().substr(0, std::size_t(std::min<std::int64_t>(toByte, n->metrics().bytes))));
    const std::int64_t lb = n->left()->metrics().bytes;
    if (toByte > lb && !ropeBackward(n->right(), toByte - lb, fn))
        return false;
    return ropeBackward(n->left(), std::min(toByte, lb), fn);
}

// Walks down to the leaf that holds position `pos` counted in `unit`,
// summing `sum` over the left subtrees passed; `pos` becomes leaf-relative.
template<typename Unit, typename Sum>
std::pair<const RopeNode *, std::int64_t> ropeDescend(const RopeNode *n, std::int64_t &pos, Unit unit, Sum sum)
{
    std::int64_t acc = 0;
    while (!n->isLeaf()) {
        const TextMetrics &lm = n->left()->metrics();
        // A position on the border belongs to the end of the left subtree. Line lookups need this:
        // when the left side holds 2 breaks, the second must be found there, while the third
        // becomes number 1 on the right.
        if (pos <= unit(lm)) {
            n = n->left().get();
        } else {
            pos -= unit(lm);
            acc += sum(lm);
            n = n->right().get();
        }
    }
    return {n, acc};
}

// Passed to ropeDescend in pairs: the first says what the position is counted in, the second what
// is summed on the way.
constexpr auto ropeScalars = [](const TextMetrics &m) { return m.scalars; };
constexpr auto ropeUtf16 = [](const TextMetrics &m) { return m.utf16; };
constexpr auto ropeNewlines = [](const TextMetrics &m) { return m.newlines; };
constexpr auto ropeBytes = [](const TextMetrics &m) { return m.bytes; };

// Visits all branches, comparing their sums and their children's heights. A leaf's own counts are
// taken as they are, not measured against its bytes.
bool ropeCheck(const RopePtr &n)
{
    if (!n || n->isLeaf())
        return true;
    const TextMetrics sum = n->left()->metrics() + n->right()->metrics();
    if (sum.bytes != n->metrics().bytes || sum.scalars != n->metrics().scalars ||
        sum.newlines != n->metrics().newlines || sum.utf16 != n->metrics().utf16)
        return false;
    if (std::abs(n->left()->height() - n->right()->height()) > 1)
        return false;
    return ropeCheck(n->left()) && ropeCheck(n->right());
}

} // namespace

RopeTree RopeTree::fromUtf8(std::string_view utf8)
{
    if (utf8.empty())
        return RopeTree();
    std::vector<RopePtr> leaves;
    leaves.reserve(utf8.size() / kTargetLeafBytes + 1);
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::size_t cut = std::min(utf8.size(), pos + kTargetLeafBytes);
        // A cut must not fall inside a character. If a three-byte character starts at byte 2047,
        // the cut at 2048 moves back to 2047. Valid UTF-8 needs at most three steps back, so every
        // leaf gets some bytes and the loop advances.
        while (cut < utf8.size() && cut > pos && Utf8Scan::isContinuation(static_cast<unsigned char>(utf8[cut])))
            --cut;
        leaves.push_back(RopeNode::leaf(utf8.substr(pos, cut - pos)));
        pos = cut;
    }
    return fromLeaves(leaves);
}

RopeTree RopeTree::fromLeaves(const std::vector<RopeNode::Ptr> &leaves)
{
    return leaves.empty() ? RopeTree() : RopeTree(ropeBuild(leaves, 0, leaves.size()));
}

std::int64_t RopeTree::clampOffset(std::int64_t offset) const { return std::clamp<std::int64_t>(offset, 0, lenChars()); }

RopeTree RopeTree::inserted(std::int64_t offset, std::string_view utf8) const
{
    if (utf8.empty())
        return *this;
    if (!m_root || m_root->metrics().bytes == 0)
        return fromUtf8(utf8);
    offset = clampOffset(offset);
    // The short way for typing: if the leaf at the offset has room, just that leaf and the
    // branches above it are made anew, and no balancing is needed because the heights stay the
    // same.
    if (utf8.size() <= kMaxLeafBytes) {
        RopePath path;
        const RopeNode *n = m_root.get();
        std::int64_t k = offset;
        while (!n->isLeaf()) {
            const std::int64_t ls = n->left()->metrics().scalars;
            // The same border rule as in ropeDescend: text inserted between two leaves goes to the
            // end of the left one.
            const bool goLeft = k <= ls;
            path.steps.emplace_back(n, goLeft);
            if (!goLeft)
                k -= ls;
            n = goLeft ? n->left().get() : n->right().get();
        }
        // A leaf of 4000 bytes takes 50 more, but 100 would make 4100, above the limit of 4096,
        // and the insertion goes on to the split below.
        if (n->chunk().size() + utf8.size() <= kMaxLeafBytes) {
            // Copy on write: the old leaf may be a slice of a shared block.
            const std::string_view chunk = n->chunk();
            const std::size_t at = Utf8Scan::byteOfScalar(chunk, k);
            return RopeTree(path.rebuild(RopeNode::leaf({chunk.substr(0, at), utf8, chunk.substr(at)},
                                                        n->metrics() + Utf8Scan::measure(utf8))));
        }
    }
    auto [left, right] = ropeSplit(m_root, offset);
    // The new text becomes a tree of its own, so one join sequence serves for a few bytes as well
    // as for many leaves.
    return RopeTree(ropeJoin(ropeJoin(left, fromUtf8(utf8).m_root), right));
}

RopeTree RopeTree::removed(std::int64_t start, std::int64_t end) const
{
    start = clampOffset(start);
    end = std::clamp(end, start, lenChars());
    // Also covers a tree without a root, whose length is 0, so `m_root` can be followed below.
    if (start >= end)
        return *this;
    RopePath path;
    const RopeNode *n = m_root.get();
    std::int64_t s = start, e = end;
    while (!n->isLeaf()) {
        const std::int64_t ls = n->left()->metrics().scalars;
        if (e <= ls) {
            path.steps.emplace_back(n, true);
            n = n->left().get();
        } else if (s >= ls) {
            path.steps.emplace_back(n, false);
            s -= ls;
            e -= ls;
            n = n->right().get();
        } else {
            // The range reaches into both children, so no single leaf holds it. `n` stays a
            // branch, which rules out the short way below.
            break;
        }
    }
    // Taking out a whole leaf is left to the split and join, since replacing it here would keep an
    // empty leaf in the tree.
    if (n->isLeaf() && e - s < n->metrics().scalars) {
        const std::string_view chunk = n->chunk();
        const std::size_t b1 = Utf8Scan::byteOfScalar(chunk, s);
        const std::size_t b2 = b1 + Utf8Scan::byteOfScalar(chunk.substr(b1), e - s);
        const TextMetrics gone = Utf8Scan::measure(chunk.substr(b1, b2 - b1));
        return RopeTree(path.rebuild(RopeNode::leaf({chunk.substr(0, b1), chunk.substr(b2)}, n->metrics() - gone)));
    }
    auto [left, rest] = ropeSplit(m_root, start);
    auto [middle, right] = ropeSplit(rest, end - start);
    (void)middle;
    return RopeTree(ropeJoin(left, right));
}

std::string RopeTree::text() const
{
    std::string out;
    out.reserve(std::size_t(lenBytes()));
    forEachChunk(0, [&out](std::string_view chunk) {
        out.append(chunk);
        return true;
    });
    return out;
}

std::string RopeTree::slice(std::int64_t start, std::int64_t end) const
{
    start = clampOffset(start);
    end = std::clamp(end, start, lenChars());
    std::string out;
    ropeAppend(m_root, start, end, out);
    return out;
}

std::int64_t RopeTree::lineToChar(std::int64_t line) const
{
    line = std::clamp<std::int64_t>(line, 0, lenLines() - 1);
    if (line == 0)
        return 0;
    std::int64_t k = line;
    const auto [leaf, acc] = ropeDescend(m_root.get(), k, ropeNewlines, ropeScalars);
    const std::size_t b = Utf8Scan::byteAfterNewline(leaf->chunk(), k);
    return acc + Utf8Scan::countScalars(leaf->chunk().substr(0, b));
}

std::int64_t RopeTree::charToLine(std::int64_t offset) const
{
    offset = clampOffset(offset);
    if (!m_root)
        return 0;
    const auto [leaf, lines] = ropeDescend(m_root.get(), offset, ropeScalars, ropeNewlines);
    const std::string_view chunk = leaf->chunk();
    const std::size_t b = Utf8Scan::byteOfScalar(chunk, offset);
    // Adds the breaks in the leaf before the offset to those in the subtrees passed. An offset
    // right on a break still belongs to the line it ends.
    return lines + std::count(chunk.begin(), chunk.begin() + std::ptrdiff_t(b), '\n');
}

std::int64_t RopeTree::lineLength(std::int64_t line) const
{
    line = std::clamp<std::int64_t>(line, 0, lenLines() - 1);
    const std::int64_t start = lineToChar(line);
    // The last line has no break to leave out. In "ab\ncd" the lengths are 3 - 1 - 0 = 2 and 5 - 3
    // = 2.
    const std::int64_t end = line + 1 < lenLines() ? lineToChar(line + 1) - 1 : lenChars();
    return end - start;
}

std::string RopeTree::line(std::int64_t index) const
{
    index = std::clamp<std::int64_t>(index, 0, lenLines() - 1);
    const std::int64_t start = lineToChar(index);
    return slice(start, start + lineLength(index));
}

std::int64_t RopeTree::charToUtf16(std::int64_t offset) const
{
    offset = clampOffset(offset);
    if (!m_root)
        return 0;
    const auto [leaf, acc] = ropeDescend(m_root.get(), offset, ropeScalars, ropeUtf16);
    const std::size_t b = Utf8Scan::byteOfScalar(leaf->chunk(), offset);
    // The two counts part at characters above U+FFFF, which take two units: behind one such
    // character and one letter, offset 2 is unit 3.
    return acc + Utf8Scan::measure(leaf->chunk().substr(0, b)).utf16;
}

std::int64_t RopeTree::utf16ToChar(std::int64_t position) const
{
    position = std::clamp<std::int64_t>(position, 0, lenUtf16());
    if (!m_root)
        return 0;
    // The reverse walk: it descends by UTF-16 units and sums characters.
    const auto [leaf, acc] = ropeDescend(m_root.get(), position, ropeUtf16, ropeScalars);
    return acc + Utf8Scan::scalarsBeforeUtf16(leaf->chunk(), position);
}

std::int64_t RopeTree::charToByte(std::int64_t offset) const
{
    offset = clampOffset(offset);
    if (!m_root)
        return 0;
    const auto [leaf, acc] = ropeDescend(m_root.get(), offset, ropeScalars, ropeBytes);
    return acc + std::int64_t(Utf8Scan::byteOfScalar(leaf->chunk(), offset));
}

std::vector<std::int64_t> RopeTree::lineUtf16Lengths() const
{
    std::vector<std::int64_t> lengths;
    lengths.reserve(size_t(lenLines()));
    // Lives outside the callback because a line may run on through several chunks; it is reset
    // only at a break.
    std::int64_t current = 0;
    forEachChunk(0, [&](std::string_view chunk) {
        const char *at = chunk.data();
        const char *const end = at + chunk.size();
        while (at < end) {
            const auto *feed = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)));
            const char *const stop = feed ? feed : end;
            // Each byte that starts a scalar is one unit, and a four-byte
            // one (above U+FFFF) a second: counted without branches.
            for (; at < stop; ++at) {
                const auto c = static_cast<unsigned char>(*at);
                current += std::int64_t((c & 0xC0) != 0x80) + std::int64_t(c >= 0xF0);
            }
            if (!feed)
                break;
            lengths.push_back(current);
            current = 0;
            at = feed + 1;
        }
        return true;
    });
    // The last line ends without a break, so it is added here. The result has as many entries as
    // there are lines, with a single 0 for an empty text.
    lengths.push_back(current);
    return lengths;
}

void RopeTree::forEachChunk(std::int64_t fromByte, const std::function<bool(std::string_view)> &fn) const
{
    ropeForward(m_root, std::max<std::int64_t>(fromByte, 0), fn);
}

void RopeTree::forEachChunkBackward(std::int64_t toByte, const std::function<bool(std::string_view)> &fn) const
{
    ropeBackward(m_root, toByte, fn);
}

bool RopeTree::isBalanced() const { return ropeCheck(m_root); }

} // namespace orvane
