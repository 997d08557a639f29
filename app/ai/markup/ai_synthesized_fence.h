#pragma once

#include <QString>

namespace orvane {

// The system keeps one to-do, one exploration and one tasks block per
// message and rewrites it in place as it changes.
class AiSynthesizedFence {
public:
    // `fence` is the new block as the writers build it (leading line break
    // included); `opener` is "```orvane-status" or "```orvane-activity".
    // Replaces, from the last opener before the first `marker`, up to and
    // including the first three backticks after the marker and one line break
    // after them (to the end when they are missing), by `fence` without its
    // leading line break (white space); appends `fence` when marker or opener is missing.
    static QString upsert(const QString &text, const QString &fence, const QString &marker,
                          const QString &opener);
};

} // namespace orvane
