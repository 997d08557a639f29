#include "scrivet/native/rope_node.h"

#include <algorithm>

namespace orvane {

RopeNode::Ptr RopeNode::leaf(std::string text)
{
    const TextMetrics metrics = Utf8Scan::measure(text);
    return std::make_shared<const RopeNode>(std::move(text), metrics, nullptr, nullptr, 0);
}

RopeNode::Ptr RopeNode::leaf(std::string text, const TextMetrics &metrics)
{
    return std::make_shared<const RopeNode>(std::move(text), metrics, nullptr, nullptr, 0);
}

RopeNode::Ptr RopeNode::branch(Ptr left, Ptr right)
{
    const TextMetrics metrics = left->metrics() + right->metrics();
    const int height = std::max(left->height(), right->height()) + 1;
    return std::make_shared<const RopeNode>(std::string(), metrics, std::move(left), std::move(right), height);
}

} // namespace orvane
