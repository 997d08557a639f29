#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace orvane {

// What the project area needs of the assistant, which sits above it.
// Registered at start-up.
class ProjectAssistant {
public:
    static constexpr const char *portName = "ProjectAssistant";

    virtual ~ProjectAssistant() = default;

    // The project's default chat opens on its first entry into the editor.
    virtual void armOpenDefaultChatOnFirstEntry(const QString &projectId) = 0;
    // Whether the built-in skill is switched on.
    virtual bool orvaneSkillEnabled() = 0;
    // Turn work (running, queued or unfinished) of any chat of the project.
    virtual bool hasPendingChatTurnWorkForProject(const QString &projectId) = 0;
    // Parks the previous project's chats before another project opens.
    virtual QCoro::Task<void> prepareForProjectSwitch(QString previousProjectId) = 0;
    // Brings the open project's skills up to date.
    virtual void syncSkillsForProject() = 0;
    // Loads the open project's chats.
    virtual void loadForProject() = 0;
    // Stops the project's turns before its machine changes.
    virtual QCoro::Task<void> stopTurnsForMachineChange(QString projectId) = 0;
};

} // namespace orvane
