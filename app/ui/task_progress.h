#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

namespace orvane {

// The one shared progress dialog of long tasks, which the IDE draws above the
// folders that start such tasks. Registered at start-up.
class TaskProgress {
public:
    static constexpr const char *portName = "TaskProgress";
    using Task = std::function<QCoro::Task<void>()>;

    virtual ~TaskProgress() = default;

    static inline const QString defaultDetail = QStringLiteral("This may take a moment");
    static inline const QString defaultIcon = QStringLiteral("sync");

    // Runs `task` under the dialog titled `title` with `detail` and `icon`;
    // the finished state shows successText() and the failed one
    // failureText(error), each skipped when unset; the task's failure passes on.
    virtual QCoro::Task<void> run(Task task, QString title, std::function<QString()> successText,
                                  std::function<QString(std::exception_ptr)> failureText,
                                  QString detail = defaultDetail, QString icon = defaultIcon) = 0;
    // Moves the shown dialog (if any) to `fraction` with `detail`, and to `title` when given.
    virtual void update(QString detail, double fraction, std::optional<QString> title) = 0;
    // Shows `title`, keeping detail, icon and progress.
    virtual void updateMessage(QString title) = 0;
    // Shows the last meaningful line of a tool's output as the title.
    virtual void updateFromLog(QString log) = 0;
};

} // namespace orvane
