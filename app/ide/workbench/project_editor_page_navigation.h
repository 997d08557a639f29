#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// Where the open project's page goes and what it closes on the way: the
// navigator, the selected project and the frame. The program's form calls
// the navigator and the project controller; tests give their own.
class ProjectEditorPageNavigation {
public:
    virtual ~ProjectEditorPageNavigation() = default;
    virtual std::optional<QString> selectedProjectId() = 0;
    virtual void popView() = 0;
    virtual void goToDashboardView() = 0;
    virtual void clearProject() = 0;
    virtual void dismissTaskProgress() = 0;
    virtual QCoro::Task<void> nextFrame() = 0;
};

} // namespace orvane
