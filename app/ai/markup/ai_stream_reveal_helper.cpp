/*
 * Reveals a streamed text gradually: a seed holds back its tail, then each frame adds a share of
 * what is still hidden, in proportion to the time elapsed. The caller keeps the visible text and
 * passes it back in on the next frame.
 */
#include "app/ai/markup/ai_stream_reveal_helper.h"

#include <algorithm>

namespace orvane {
namespace {
constexpr qsizetype kRevealHeldBack = 96;
constexpr qint64 kRevealDefaultFrameMs = 16;
constexpr qint64 kRevealSpanMs = 160;
constexpr qint64 kRevealMinimumStep = 2;
} // namespace

QString AiStreamRevealHelper::seedVisible(bool revealEnabled, const QString &text)
{
    if (!revealEnabled)
        return text;
    // A text of 100 units starts with 4 visible; one of 96 or fewer starts empty.
    return text.size() <= kRevealHeldBack ? QString() : text.left(text.size() - kRevealHeldBack);
}

QString AiStreamRevealHelper::nextVisible(qint64 elapsedMs, bool revealEnabled, bool showAllOnRewrite,
                                          const QString &target, const QString &visible)
{
    if (!revealEnabled)
        return target;
    if (target.isEmpty())
        return QString();
    if (visible == target)
        return target;
    QString shown = visible;
    if (!shown.isEmpty() && !target.startsWith(shown)) {
        if (showAllOnRewrite)
            return target;
        // After a rewrite the reveal resumes from the part both texts share.
        shown = sharedPrefix(shown, target);
    }
    const qint64 remaining = target.size() - shown.size();
    if (remaining <= 0)
        return target;
    const qint64 elapsed = elapsedMs > 0 ? elapsedMs : kRevealDefaultFrameMs;
    // With 100 units hidden and 16 ms elapsed the step is 1600 / 160 = 10. The division rounds up,
    // and a frame of 160 ms or more shows everything.
    const qint64 product = remaining * elapsed;
    // At least two units a frame, but never past the target.
    const qint64 step = std::min(std::max((product + kRevealSpanMs - 1) / kRevealSpanMs, kRevealMinimumStep), remaining);
    return target.left(shown.size() + step);
}

QString AiStreamRevealHelper::sharedPrefix(const QString &a, const QString &b)
{
    const qsizetype limit = std::min(a.size(), b.size());
    qsizetype i = 0;
    while (i < limit && a.at(i) == b.at(i))
        ++i;
    return a.left(i);
}

} // namespace orvane
