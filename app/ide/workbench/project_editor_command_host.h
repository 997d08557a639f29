#pragma once

#include "app/ide/workbench/ide_command_host.h"

#include <QPointer>

#include <functional>

namespace orvane {

class ControllerIdeSession;
class ControllerIdeSettings;

// The workbench page as the built-in commands see it: the session's panels,
// the settings' surface and format-on-save, and the find panels, editors,
// preview and package dialog through the seams their views fill. A seam
// left empty does nothing.
class ProjectEditorCommandHost final : public IdeCommandHost {
public:
    struct Parts {
        ControllerIdeSession *session = nullptr;
        ControllerIdeSettings *settings = nullptr;
        std::function<void()> revealFindInFiles;
        std::function<void()> revealFindInFile;
        std::function<void()> formatDocument;
        std::function<void()> toggleLineComment;
        std::function<QCoro::Task<void>()> startPreview;
        std::function<QCoro::Task<std::optional<QString>>(QString actionLabel, QString subtitle, QString title)>
            askPackageName;
    };

    explicit ProjectEditorCommandHost(Parts parts);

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
    QCoro::Task<void> startPreview() override;
    QCoro::Task<std::optional<QString>> askPackageName(QString actionLabel, QString subtitle, QString title) override;

private:
    QPointer<ControllerIdeSession> m_session;
    QPointer<ControllerIdeSettings> m_settings;
    Parts m_parts;
};

} // namespace orvane
