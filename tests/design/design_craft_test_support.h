/*
 * Gives design craft tests one line of text per finding to compare and puts the project files they
 * need on disk.
 */
#pragma once

#include "app/design/ai_design_craft_finding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace orvane::test {

// "severity|area|message|fix|path" per finding, in order.
inline QStringList describeFindings(const QList<AiDesignCraftFinding> &findings)
{
    QStringList out;
    for (const AiDesignCraftFinding &f : findings)
        out.append(QStringList{f.severity, f.area, f.message, f.fix, f.path}.join(QLatin1Char('|')));
    return out;
}

inline void writeProjectFile(const QString &root, const QString &relative, const QByteArray &bytes)
{
    const QString path = root + QLatin1Char('/') + relative;
    // Parent folders are made first, because opening a file for writing does not create them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

} // namespace orvane::test
