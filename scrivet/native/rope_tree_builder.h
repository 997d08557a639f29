#pragma once

#include "scrivet/native/rope_tree.h"

#include <string>
#include <vector>

namespace orvane {

// Builds a RopeTree from bytes that arrive in pieces (a file read block by
// block), checking them as strict UTF-8 on the way, so that a large file
// never exists as one whole string.
class RopeTreeBuilder {
public:
    // Throws std::runtime_error naming the byte position of the first
    // invalid sequence.
    void append(std::string_view bytes);
    // Throws when the input ended inside a sequence.
    RopeTree finish();

private:
    void cutLeaves(bool final);

    std::string m_pending;
    std::int64_t m_consumed = 0; // bytes already turned into leaves
    std::vector<RopeNode::Ptr> m_leaves;
};

} // namespace orvane
