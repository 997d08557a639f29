#pragma once

#include <QString>

namespace orvane {

// The first `limit` UTF-16 units of `text`, one fewer when the cut would
// split a surrogate pair, so stored text never ends in half a character.
// Every length limit of the message texts cuts through here.
inline qsizetype safeCutLength(const QString &text, qsizetype limit)
{
    if (limit <= 0)
        return 0;
    if (limit >= text.size())
        return text.size();
    return text.at(limit - 1).isHighSurrogate() && text.at(limit).isLowSurrogate() ? limit - 1 : limit;
}

inline QString safeLeft(const QString &text, qsizetype limit)
{
    return text.left(safeCutLength(text, limit));
}

// The last `limit` units, one fewer when the cut would split a pair.
inline QString safeRight(const QString &text, qsizetype limit)
{
    if (limit <= 0)
        return QString();
    if (limit >= text.size())
        return text;
    const qsizetype from = text.size() - limit;
    const bool splits = text.at(from).isLowSurrogate() && text.at(from - 1).isHighSurrogate();
    return text.mid(splits ? from + 1 : from);
}

inline QString withoutTrailingSpace(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

} // namespace orvane
