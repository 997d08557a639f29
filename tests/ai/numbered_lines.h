#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace orvane::test {

// "line 1" to "line N" joined by line feeds: texts for line diffs.
inline QString numberedLines(int count, const QString &prefix = QStringLiteral("line "))
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(prefix + QString::number(i));
    return lines.join(QLatin1Char('\n'));
}

// The same text with the lines at the given (1-based) numbers changed.
inline QString linesWithChangeAt(int count, const QList<int> &changed)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(changed.contains(i) ? QStringLiteral("changed %1").arg(i) : QStringLiteral("line %1").arg(i));
    return lines.join(QLatin1Char('\n'));
}

} // namespace orvane::test
