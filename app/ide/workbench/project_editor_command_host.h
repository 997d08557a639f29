#pragma once

#include "app/ide/workbench/ide_command_host.h"

#include <QPointer>
#include <QWidget>

namespace orvane {

class ControllerIdeSession;
class ControllerIdeSettings;

// The workbench as the built-in commands see it: the session's panels, the
// settings' surface and format-on-save, the focused editor and the preview.
// The package dialog and the notes open over `context`, the page that runs
// the commands; without one the dialog answers none at once. The find panels
// belong to the page that shows them: it overrides those; here they do nothing.
class ProjectEditorCommandHost : public IdeCommandHost {
public:
    static constexpr const char *formatUnavailableKey = "formatDocumentUnavailable";

    ProjectEditorCommandHost(ControllerIdeSession *session, ControllerIdeSettings *settings,
                             QWidget *context = nullptr);

    std::optional<QString> projectRoot() const override;
    void toggleAiPanel() override;
    void ensureAiPanelExpanded() override;
    WorkbenchSurface workbenchSurface() const override;
    void setWorkbenchSurface(WorkbenchSurface surface) override;
    void revealFindInFiles() override;
    void revealFindInFile() override;
    // No formatter ships with the editor: says so instead of leaving the
    // command without any answer.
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
    QPointer<QWidget> m_context;
};

} // namespace orvane
