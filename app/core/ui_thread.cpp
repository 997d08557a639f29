/*
 * Compares the calling thread with the one the application object belongs to.
 */
#include "app/core/ui_thread.h"

#include <QCoreApplication>
#include <QThread>

namespace orvane {

bool onUiThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

} // namespace orvane
