#pragma once

#include "app/project/project_model.h"
#include "app/toolchain/preview_target_platform.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace orvane {

class ControllerDebug;

// What the run controls read and call outside themselves; tests give their
// own.
struct PreviewRunToolbarSources {
    ControllerDebug *debug = nullptr;
    std::function<std::optional<QString>()> projectRoot;
    std::function<std::optional<ProjectModel>()> openProject;
    // The unsaved-files gate; true when the run may go on.
    std::function<QCoro::Task<bool>(QWidget *context)> confirmUnsavedSaves;
    // The design surface with its live preview, the AI panel expanded.
    std::function<void()> showDesignSurface;
    std::function<bool()> isDesignSurface;
    std::function<QCoro::Task<void>(QWidget *context, ProjectModel project)> showOutOfMemoryDialog;

    static PreviewRunToolbarSources fromContainer();
};

} // namespace orvane
