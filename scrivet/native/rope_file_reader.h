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
    // format error (invalid UTF-8, naming the byte position in the file).
    // A UTF-8 byte-order mark at the very start is the file's, not the
    // text's: it is left out of the tree, and `byteOrderMark` (when given)
    // says whether there was one, so that whoever writes the file back can
    // put it there again.
    static RopeTree read(const QString &path, std::size_t blockBytes = RopeTreeBuilder::kBlockBytes,
                         bool *byteOrderMark = nullptr);
};

} // namespace orvane
