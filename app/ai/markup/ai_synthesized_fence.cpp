#include "app/ai/markup/ai_synthesized_fence.h"

namespace orvane {

QString AiSynthesizedFence::upsert(const QString &text, const QString &fence, const QString &marker,
                                   const QString &opener)
{
    const qsizetype markerAt = text.indexOf(marker);
    const qsizetype openerAt = markerAt < 0 ? -1 : text.lastIndexOf(opener, markerAt);
    if (markerAt < 0 || openerAt < 0)
        return text + fence;
    // The writers' blocks begin with one line break, which the replacement
    // drops; any other leading white space goes with it.
    qsizetype lead = 0;
    while (lead < fence.size() && fence.at(lead).isSpace())
        ++lead;
    const QString replacement = fence.mid(lead);
    const qsizetype close = text.indexOf(QStringLiteral("```"), markerAt + marker.size());
    if (close < 0)
        return text.left(openerAt) + replacement;
    qsizetype end = close + 3;
    if (end < text.size() && text.at(end) == QLatin1Char('\n'))
        ++end;
    return text.left(openerAt) + replacement + text.mid(end);
}

} // namespace orvane
