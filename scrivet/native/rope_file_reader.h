#pragma once

#include "scrivet/native/rope_tree_builder.h"

#include <QString>

namespace orvane {

// Reads a file into a rope: `read` fills the builder's blocks in place, and
// each piece is checked and counted while it is still in the cache. The file
// is never mapped: another program rewriting or truncating it later changes
// nothing in the text.
class RopeFileReader {
public:
    // Throws ScrivetError: a file-system error (missing, unreadable) or a
    // format error (invalid UTF-8, naming the byte position).
    static RopeTree read(const QString &path, std::size_t blockBytes = RopeTreeBuilder::kBlockBytes);
};

} // namespace orvane
