#pragma once

#include "app/project/project_assistant.h"
#include "app/project/project_debug_session.h"
#include "app/project/project_editor_session.h"
#include "app/remote/chat_file_picker.h"

namespace orvane {

// The project area's ports as the assistant answers them; what the
// assistant does not do yet stands in and says so once.
class FeatureProjectAssistant : public ProjectAssistant {
public:
    void armOpenDefaultChatOnFirstEntry(const QString &projectId) override;
    bool orvaneSkillEnabled() override;
    bool hasPendingChatTurnWorkForProject(const QString &projectId) override;
    QCoro::Task<void> prepareForProjectSwitch(QString previousProjectId) override;
    void syncSkillsForProject() override;
    void loadForProject() override;
    QCoro::Task<void> stopTurnsForMachineChange(QString projectId) override;
};

// The IDE session holds the root and disk revision; its editing, saving and
// tab operations are not there yet and stand in, saying so once.
class FeatureProjectEditorSession : public ProjectEditorSession {
public:
    void resetEditorState() override;
    void enableCloudWorkspaceSource(const QString &root) override;
    void restoreOpenEditorFilesForProject(const QString &projectId) override;
    std::optional<QString> projectRoot() override;
    qint64 diskRevision() override;
    bool hasVisibleUnsavedEdits() override;
    bool hasPendingDiskSaves() override;
    QCoro::Task<void> flushPendingDiskSaves() override;
    void absorbEditsThatMatchDisk() override;
    QCoro::Task<void> cancelPendingDiskSavesForDiscard(std::optional<QStringList> paths) override;
    void discardUnsavedEditsAndRefreshFromDisk() override;
    void reloadPathsFromDisk(const QStringList &paths) override;
    void notifyProjectTreeChanged(const std::optional<QStringList> &paths) override;
    void forgetOpenEditorFiles(const QString &projectId) override;
};

// The composer's attachments are picked with the desktop's file dialog.
class FeatureChatFilePicker : public ChatFilePicker {
public:
    QCoro::Task<QList<ChatPickedFile>> pickFiles(QString title) override;
};

// The debug controller tells whether a session runs; stopping one is not there yet.
class FeatureProjectDebugSession : public ProjectDebugSession {
public:
    bool isDebugRunning() override;
    QCoro::Task<void> stopDebug() override;
};

} // namespace orvane
