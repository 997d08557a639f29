/*
 * Declares the run controls' sources for the full program, replacing the base class's fixed
 * answers with ones from live controllers. The stored preview platform is not overridden and still
 * goes through the base class to ControllerDebug.
 */
#pragma once

#include "app/ide/preview/preview_run_toolbar_sources.h"

namespace orvane {

// Forward declarations are enough, as the controllers appear here only as references.
class ControllerDesignPreview;
class ControllerIdeSession;
class ControllerIdeSettings;
class ControllerProject;

// The run controls' sources as the program's controllers hold them; they
// live for the process.
class AppPreviewRunToolbarSources final : public PreviewRunToolbarSources {
public:
    AppPreviewRunToolbarSources(ControllerDebug &debug, ControllerIdeSession &session, ControllerProject &project,
                                ControllerIdeSettings &settings, ControllerDesignPreview &designPreview);

    std::optional<QString> projectRoot() const override;
    std::optional<ProjectModel> openProject() const override;
    QCoro::Task<bool> confirmUnsavedSaves(QWidget *context) override;
    void showDesignSurface() override;
    bool isDesignSurface() const override;
    QCoro::Task<void> showOutOfMemoryDialog(QWidget *context, ProjectModel project) override;

private:
    // Not owned, and as references they cannot be pointed at other controllers later.
    ControllerIdeSession &m_session;
    ControllerProject &m_project;
    ControllerIdeSettings &m_settings;
    ControllerDesignPreview &m_designPreview;
};

} // namespace orvane
