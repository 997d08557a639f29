#pragma once

#include "app/ui/task_progress.h"

namespace orvane {

// The long tasks of the folders below run under the IDE's one progress overlay.
class IdeTaskProgress : public TaskProgress {
public:
    QCoro::Task<void> run(Task task, QString title, std::function<QString()> successText,
                          std::function<QString(std::exception_ptr)> failureText, QString detail,
                          QString icon) override;
    void update(QString detail, double fraction, std::optional<QString> title) override;
    void updateMessage(QString title) override;
    void updateFromLog(QString log) override;
};

} // namespace orvane
