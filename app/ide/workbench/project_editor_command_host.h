#pragma once

#include "app/ide/workbench/ide_command_host.h"

#include <QPointer>

namespace orvane {

class ControllerIdeSession;
class ControllerIdeSettings;

// The workbench as the built-in commands see it: the session's panels, the
// settings' surface and format-on-save, the focused editor and the preview.
// The find panels, the formatter and the package dialog belong to the page
// that shows them: it overrides those; here they do nothing.
class ProjectEditorCommandHost : public IdeCommandHost {
public:
    ProjectEditorCommandHost(ControllerIdeSession *session, ControllerIdeSettings *settings);

    std::optional<QString> projectRoot() const override;
    void toggleAiPanel() override;
    void ensureAiPanelExpanded() override;
    WorkbenchSurface workbenchSurface() const override;
    void setWorkbenchSurface(WorkbenchSurface surface) override;
    void revealFindInFiles() override;
    void revealFindInFile() override;
    void formatDocument() override;
    void toggleLineComment() override;
    bool formatOnSaveEnabled() const override;
    void setFormatOnSaveEnabled(bool enabled) override;
    // The project's web preview for the session's root.
    QCoro::Task<void> startPreview() override;
    QCoro::Task<std::optional<QString>> askPackageName(QString actionLabel, QString subtitle, QString title) override;

private:
    QPointer<ControllerIdeSession> m_session;
    QPointer<ControllerIdeSettings> m_settings;
};

} // namespace orvane
