/*
 * Walks UTF-16 text from the front, taking a valid surrogate pair as one step and any other unit,
 * a lone surrogate included, as one too, so the cost grows with the distance walked.
 */
#include "scrivet/core/scalar_text.h"

namespace orvane {

qint64 ScalarText::length(const QString &text)
{
    qint64 n = 0;
    const QChar *data = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i].isHighSurrogate() && i + 1 < size && data[i + 1].isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

qint64 ScalarText::toUtf16(const QString &text, qint64 n)
{
    if (n <= 0)
        return 0;
    const QChar *data = text.constData();
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && n > 0) {
        i += (data[i].isHighSurrogate() && i + 1 < size && data[i + 1].isLowSurrogate()) ? 2 : 1;
        --n;
    }
    return i;
}

qint64 ScalarText::toScalar(const QString &text, qint64 p)
{
    const QChar *data = text.constData();
    const qsizetype size = text.size();
    qint64 scalars = 0;
    qsizetype i = 0;
    // Tests where a character starts, not where it ends: in "a" plus a pair, p = 2 falls inside
    // the pair, i goes 0, 1, 3 and the result is 2.
    while (i < size && i < p) {
        i += (data[i].isHighSurrogate() && i + 1 < size && data[i + 1].isLowSurrogate()) ? 2 : 1;
        ++scalars;
    }
    return scalars;
}

QString ScalarText::mid(const QString &text, qint64 start, qint64 end)
{
    const qint64 a = toUtf16(text, start);
    // An end before start is raised to it, which yields an empty string.
    const qint64 b = toUtf16(text, std::max(start, end));
    return text.mid(a, b - a);
}

} // namespace orvane
