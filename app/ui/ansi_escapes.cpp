/*
 * Strips terminal control sequences from a copy, with one pattern built on first use.
 */
#include "app/ui/ansi_escapes.h"

#include <QRegularExpression>

namespace orvane {

QString stripAnsiEscapes(const QString &text)
{
    static const QRegularExpression ansi(QStringLiteral("\\x1B\\[[0-9;?]*[ -/]*[@-~]"));
    return QString(text).remove(ansi);
}

} // namespace orvane
