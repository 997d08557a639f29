#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// What the project area needs of the assistant, the IDE session and the
// editor surface, which sit above it; app/shell/feature_hooks.cpp fills these
// at start-up. An empty hook does nothing (or answers false / none).
struct ProjectHooks {
    // ---- Assistant --------------------------------------------------------
    std::function<void(const QString &projectId)> armOpenDefaultChatOnFirstEntry;
    std::function<bool()> orvaneSkillEnabled;
    // Turn work (running, queued or unfinished) of any chat of the project.
    std::function<bool(const QString &projectId)> hasPendingChatTurnWorkForProject;
    std::function<QCoro::Task<void>(QString previousProjectId)> prepareForProjectSwitch;
    std::function<void()> syncSkillsForProject;
    std::function<void()> loadForProject;
    std::function<QCoro::Task<void>(QString projectId)> stopTurnsForMachineChange;
    // Waits at most 20 s for the project's skills; never throws.
    std::function<QCoro::Task<bool>(QString projectId, QString typeId)> waitForSkillsOnEditorOpen;

    // ---- IDE session ----------------------------------------------------
    std::function<void()> resetEditorState;
    std::function<void(const QString &root)> enableCloudWorkspaceSource;
    std::function<void(const QString &projectId)> restoreOpenEditorFilesForProject;
    std::function<std::optional<QString>()> projectRoot;
    std::function<qint64()> diskRevision;
    std::function<bool()> hasVisibleUnsavedEdits;
    std::function<bool()> hasPendingDiskSaves;
    std::function<QCoro::Task<void>()> flushPendingDiskSaves;
    std::function<void()> absorbEditsThatMatchDisk;
    // None means every path.
    std::function<QCoro::Task<void>(std::optional<QStringList> paths)> cancelPendingDiskSavesForDiscard;
    std::function<void()> discardUnsavedEditsAndRefreshFromDisk;
    std::function<void(const QStringList &paths)> reloadPathsFromDisk;
    std::function<void(const std::optional<QStringList> &paths)> notifyProjectTreeChanged;
    std::function<void(const QString &projectId)> forgetOpenEditorFiles;

    // ---- Editor surface ---------------------------------------------------
    std::function<bool()> isDebugRunning;
    std::function<QCoro::Task<void>()> stopDebug;

    // ---- Collaboration ----------------------------------------------------
    std::function<void(const QString &projectId)> watchSelectedProjectMembership;
    std::function<void()> stopProjectMembershipWatch;

    static ProjectHooks &installed();
};

} // namespace orvane
