/*
 * Logs each feature name once per process, remembering the names in a set that a mutex guards
 * against concurrent callers.
 */
#include "app/shell/not_there_yet.h"

#include "app/core/log.h"

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace orvane {

void notThereYet(const QString &feature)
{
    static QMutex mutex;
    static QSet<QString> said;
    {
        QMutexLocker lock(&mutex);
        if (said.contains(feature))
            return;
        said.insert(feature);
    }
    // Outside the inner block, so the mutex is already released while the log is written.
    log(feature + QStringLiteral(" is not there yet"));
}

} // namespace orvane
