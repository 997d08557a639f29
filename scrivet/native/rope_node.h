#pragma once

#include "scrivet/native/utf8_scan.h"

#include <memory>
#include <string>

namespace orvane {

// One immutable node of the text tree. Leaves hold a UTF-8 chunk; branches
// hold two children and the sums of their counts. Nodes are shared between
// versions of a text, so a snapshot is a pointer copy.
class RopeNode {
public:
    using Ptr = std::shared_ptr<const RopeNode>;

    static Ptr leaf(std::string text);
    static Ptr leaf(std::string text, const TextMetrics &metrics);
    static Ptr branch(Ptr left, Ptr right);

    bool isLeaf() const { return !m_left; }
    const std::string &chunk() const { return m_chunk; }
    const Ptr &left() const { return m_left; }
    const Ptr &right() const { return m_right; }
    const TextMetrics &metrics() const { return m_metrics; }
    int height() const { return m_height; }

    RopeNode(std::string chunk, const TextMetrics &metrics, Ptr left, Ptr right, int height)
        : m_chunk(std::move(chunk)), m_metrics(metrics), m_left(std::move(left)), m_right(std::move(right)),
          m_height(height)
    {
    }

private:
    std::string m_chunk;
    TextMetrics m_metrics;
    Ptr m_left;
    Ptr m_right;
    int m_height = 0;
};

} // namespace orvane
