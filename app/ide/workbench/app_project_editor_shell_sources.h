#pragma once

#include "app/ide/workbench/project_editor_shell_sources.h"

namespace orvane {

class ControllerAiAssistant;
class ControllerIdeSettings;
class ControllerProject;

// The workbench shell's sources as the program's controllers hold them;
// they live for the process.
class AppProjectEditorShellSources final : public ProjectEditorShellSources {
public:
    AppProjectEditorShellSources(ControllerAiAssistant &assistant, ControllerProject &project,
                                 ControllerIdeSettings &settings);

    bool filesLoading() const override;
    QString selectedProjectId() const override;
    WorkbenchSurface workbenchSurface() const override;
    QList<IdeLayoutZoneId> layoutOrder() const override;
    bool isAnyChatStreaming() const override;
    qint64 fileListRevision() const override;
    QList<FileModel> effectiveFileModels() const override;
    QCoro::Task<void> pullFromGateway(QString projectId, std::function<void()> onListingReady) override;
    QStringList cachedFilePaths() const override;
    // The cached text only: the bytes of a file that is not text would come
    // back with replacement characters, and a save of them would replace it.
    std::optional<QString> cachedText(const QString &path) const override;
    QList<QPointer<ChangeNotifier>> watched() const override;

private:
    ControllerAiAssistant &m_assistant;
    ControllerProject &m_project;
    ControllerIdeSettings &m_settings;
};

} // namespace orvane
