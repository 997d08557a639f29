/*
 * Declares the form of the canvas's project interface that forwards to the running controllers,
 * which it borrows and doesn't own.
 */
#pragma once

#include "app/ide/design/design_canvas_project.h"

namespace orvane {

// Forward declarations are enough for reference members and keep the controllers' headers out of
// every includer.
class ControllerAiAssistant;
class ControllerDebug;
class ControllerIdeSession;
class ControllerIdeSettings;
class ControllerProject;

// The open project as the program's controllers hold it; they live for the
// process.
class AppDesignCanvasProject final : public DesignCanvasProject {
public:
    AppDesignCanvasProject(ControllerAiAssistant &assistant, ControllerDebug &debug, ControllerIdeSession &session,
                           ControllerIdeSettings &settings, ControllerProject &project);

    QList<QPair<QString, QString>> fileTexts() const override;
    QString projectName() const override;
    void openLocation(const HostedPreviewErrorLocation &location) override;
    QCoro::Task<void> askAiToFix() override;

private:
    // Being references, these are bound at construction and can't be pointed at another controller
    // later.
    ControllerAiAssistant &m_assistant;
    ControllerDebug &m_debug;
    ControllerIdeSession &m_session;
    ControllerIdeSettings &m_settings;
    ControllerProject &m_project;
};

} // namespace orvane
