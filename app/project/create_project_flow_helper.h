#pragma once

#include "app/project/project_model.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

namespace orvane {

// Tells a running create flow that the user cancelled.
class CreateProjectFlowCancelToken {
public:
    bool isCancelled() const { return m_cancelled; }
    bool cancel()
    {
        m_cancelled = true;
        return true;
    }

private:
    bool m_cancelled = false;
};

class CreateProjectFlowCancelledException : public std::exception {
public:
    const char *what() const noexcept override { return "CreateProjectFlowCancelledException"; }
};

class CreateProjectFlowHelper {
public:
    // Removes a created project everywhere it may be: local folders, the
    // back end (scheduled), the open project and the dashboard. Never throws.
    static QCoro::Task<void> abortProvisioning(ProjectModel project,
                                               std::function<void(const QString &status)> onProgress = {});
};

} // namespace orvane
