#include "app/platform/background_isolate_helper.h"

#include <QCoreApplication>

namespace orvane {

BackgroundIsolateHelper &BackgroundIsolateHelper::instance()
{
    static BackgroundIsolateHelper helper;
    return helper;
}

bool BackgroundIsolateHelper::shouldOffload(qint64 payloadBytes, bool force) const
{
    // Work is never handed on from a worker: only the UI thread offloads.
    const QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return false;
    if (force)
        return true;
    return payloadBytes >= kOffloadThreshold;
}

void BackgroundIsolateHelper::logWorkerFailure(const std::exception_ptr &error)
{
    log(QStringLiteral("BackgroundIsolateHelper.run failed: ") + errorWithStack(errorText(error)));
}

} // namespace orvane
