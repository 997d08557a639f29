#pragma once

#include <QString>

namespace orvane {

// Grows the visible part of a streamed text frame by frame. Pure.
class AiStreamRevealHelper {
public:
    static QString seedVisible(bool revealEnabled, const QString &text);
    static QString nextVisible(qint64 elapsedMs, bool revealEnabled, bool showAllOnRewrite, const QString &target,
                               const QString &visible);
    static QString sharedPrefix(const QString &a, const QString &b);
};

} // namespace orvane
