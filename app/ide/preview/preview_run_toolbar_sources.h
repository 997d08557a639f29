#pragma once

#include "app/project/project_model.h"
#include "app/toolchain/preview_target_platform.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace orvane {

class ControllerDebug;

// What the run controls read and call outside the preview controller. The
// program's form (AppPreviewRunToolbarSources) reads the IDE session, the
// project and the settings; tests override what they drive. Each answer here
// is the one of a workbench with no project open.
class PreviewRunToolbarSources {
public:
    explicit PreviewRunToolbarSources(ControllerDebug &debug);
    virtual ~PreviewRunToolbarSources() = default;

    ControllerDebug &debug() const { return m_debug; }

    virtual std::optional<QString> projectRoot() const;
    virtual std::optional<ProjectModel> openProject() const;
    // The unsaved-files gate; true when the run may go on.
    virtual QCoro::Task<bool> confirmUnsavedSaves(QWidget *context);
    // The design surface with its live preview, the AI panel expanded.
    virtual void showDesignSurface();
    virtual bool isDesignSurface() const;
    virtual QCoro::Task<void> showOutOfMemoryDialog(QWidget *context, ProjectModel project);
    // The preview target as the run controls read and store it: the debug
    // controller's. A stored target may come from older settings that offered
    // more devices.
    virtual PreviewTargetPlatform storedPreviewPlatform() const;
    virtual void storePreviewPlatform(PreviewTargetPlatform target);

private:
    ControllerDebug &m_debug;
};

} // namespace orvane
