#include "app/project/project_view_hooks.h"

#include "app/core/log.h"
#include "app/ui/orvane_scaffold_messenger.h"

namespace orvane {

ProjectViewHooks &ProjectViewHooks::installed()
{
    static ProjectViewHooks hooks;
    return hooks;
}

QCoro::Task<void> ProjectViewHooks::runLong(LongTask task, QString title, QString successTitle,
                                            std::function<QString(std::exception_ptr)> failureTitle)
{
    if (installed().runLongTask) {
        QCoro::Task<void> wrapped = installed().runLongTask(task, title, successTitle, failureTitle);
        co_await std::move(wrapped);
        co_return;
    }
    QCoro::Task<void> plain = task();
    co_await std::move(plain);
}

void projectShowSnackBar(QWidget *context, const QString &text)
{
    if (OrvaneScaffoldMessenger *messenger = OrvaneScaffoldMessenger::of(context)) {
        SnackBarRequest request;
        request.content = text;
        messenger->showSnackBar(request);
        return;
    }
    log(QStringLiteral("ProjectViews.snackBar: ") + text);
}

} // namespace orvane
