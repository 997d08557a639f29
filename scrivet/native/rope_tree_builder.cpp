#include "scrivet/native/rope_tree_builder.h"

#include <stdexcept>

namespace orvane {

namespace {

std::runtime_error builderInvalidUtf8(std::int64_t at)
{
    return std::runtime_error("invalid UTF-8 at byte " + std::to_string(at));
}

} // namespace

void RopeTreeBuilder::append(std::string_view bytes)
{
    m_pending.append(bytes);
    cutLeaves(false);
}

void RopeTreeBuilder::cutLeaves(bool final)
{
    std::string_view rest(m_pending);
    bool incomplete = false;
    const std::size_t valid = Utf8Scan::validPrefix(rest, &incomplete);
    if (valid < rest.size() && (!incomplete || final))
        throw builderInvalidUtf8(m_consumed + std::int64_t(valid));
    std::size_t pos = 0;
    while (valid - pos >= RopeTree::kTargetLeafBytes || (final && pos < valid)) {
        std::size_t cut = std::min(valid, pos + RopeTree::kTargetLeafBytes);
        while (cut < valid && Utf8Scan::isContinuation(static_cast<unsigned char>(rest[cut])))
            --cut;
        m_leaves.push_back(RopeNode::leaf(std::string(rest.substr(pos, cut - pos))));
        pos = cut;
    }
    m_consumed += std::int64_t(pos);
    m_pending.erase(0, pos);
}

RopeTree RopeTreeBuilder::finish()
{
    cutLeaves(true);
    if (!m_pending.empty())
        throw builderInvalidUtf8(m_consumed);
    RopeTree tree = RopeTree::fromLeaves(m_leaves);
    m_leaves.clear();
    return tree;
}

} // namespace orvane
