/*
 * Builds one text from both output streams of a run: "ok" with a blank stderr gives just "ok".
 */
#include "app/firebase/tooling/firebase_cli_result.h"

#include <QStringList>

namespace orvane {

QString FirebaseCliResult::combinedOutput() const
{
    QStringList parts;
    for (const QString &text : {stdoutText, stderrText}) {
        if (!text.trimmed().isEmpty())
            parts.append(text);
    }
    return parts.join(QLatin1Char('\n'));
}

} // namespace orvane
