/*
 * Forwards the TaskProgress calls to the static IdeTaskProgressHelper, so code that knows only the
 * interface drives the shared overlay; the object holds no state of its own.
 */
#include "app/ide/ide_task_progress.h"

#include "app/ide/ide_task_progress_helper.h"

namespace orvane {

QCoro::Task<void> IdeTaskProgress::run(Task task, QString title, std::function<QString()> successText,
                                       std::function<QString(std::exception_ptr)> failureText, QString detail,
                                       QString icon)
{
    IdeTaskProgressHelper::Options<void> options;
    options.detail = std::move(detail);
    options.icon = std::move(icon);
    // An empty successText has to stay an empty onSuccess, which makes the helper skip the
    // finished state; wrapped in the lambda it would count as set and throw when called.
    if (successText)
        options.onSuccess = [successText](const bool &) { return successText(); };
    options.onError = std::move(failureText);
    QCoro::Task<void> running = IdeTaskProgressHelper::run<void>(std::move(task), std::move(title), options);
    co_await std::move(running);
}

void IdeTaskProgress::update(QString detail, double fraction, std::optional<QString> title)
{
    IdeTaskProgressHelper::updateProgress(detail, fraction, std::move(title));
}

void IdeTaskProgress::updateMessage(QString title)
{
    IdeTaskProgressHelper::updateMessage(title);
}

void IdeTaskProgress::updateFromLog(QString log)
{
    IdeTaskProgressHelper::updateFromLog(log);
}

} // namespace orvane
