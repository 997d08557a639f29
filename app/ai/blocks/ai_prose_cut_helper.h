#pragma once

#include <QString>

namespace orvane {

// Caps the prose of a reply block before it is laid out, so a runaway
// stream cannot make an unbounded text view.
class AiProseCutHelper {
public:
    // The trimmed text; when longer than `limit`, its first `limit` UTF-16
    // units (one fewer where the cut would split a surrogate pair) without
    // trailing white space and "…".
    static QString cut(const QString &text, qsizetype limit);
};

} // namespace orvane
