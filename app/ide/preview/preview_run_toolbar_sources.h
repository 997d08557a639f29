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
    // The preview target as the run controls read and store it; the debug
    // controller's own when empty. A stored target may come from older
    // settings that offered more devices.
    std::function<PreviewTargetPlatform()> storedPreviewPlatform;
    std::function<void(PreviewTargetPlatform)> storePreviewPlatform;

    static PreviewRunToolbarSources fromContainer();
};

} // namespace orvane
