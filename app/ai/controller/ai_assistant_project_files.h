#pragma once

#include "app/ai/controller/ai_turn_binding.h"
#include "app/ai/model/ai_activity_item.h"
#include "app/platform/file_model.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include <qcoro/qcorotask.h>

namespace orvane {

class AiAssistantChat;
class AiAssistantSkills;
class AiAssistantCore;
class AiAssistantEnvironment;
class AiAssistantToolsCore;
class AiAssistantTranscript;
class ControllerAiAssistant;

// The project files the assistant sees: the file records, the agent's texts
// not yet in them (the overlay), their writes to disk and the cloud edits
// still to be pulled into the workspace.
class AiAssistantProjectFiles {
public:
    // The controller is read for its turn runner and as the lifetime guard of
    // reloads that outlive a turn of the event loop.
    AiAssistantProjectFiles(ControllerAiAssistant &controller, AiAssistantCore &core, AiAssistantChat &chat,
                            const AiAssistantTranscript &transcript, AiAssistantToolsCore &toolsCore,
                            const AiAssistantEnvironment &environment, AiAssistantSkills &skills);

    // `_files` with the agent's unsaved texts applied; the list itself when
    // there are none.
    QList<FileModel> effectiveFileModels() const;
    QString contentForPath(const QString &path) const;
    bool hasSessionContentForPath(const QString &path) const;
    std::optional<FileModel> _findFileByPath(const QString &path) const;
    // Never lists the disk: a listing the disk read cache already holds, else
    // the file records.
    QStringList _projectFilePathsSync() const;
    QCoro::Task<QStringList> _projectFilePaths();
    QList<ParsedAiFile> _streamAppliedFilesForCloudFlush(const TurnScope &scope) const;
    QCoro::Task<void> _persistParsedFileToDisk(ParsedAiFile file);
    // Undoes the turn's writes of these paths; the paths whose undo reached
    // the disk (or only memory, where memory is the whole truth).
    QCoro::Task<QStringList> _revertStreamingFilePaths(TurnScope scope, QStringList paths);
    void _restoreInMemoryFileToBaseline(const QString &baseline, const QString &path);
    void deleteFileLocal(const QString &path);
    // The IDE is about to open the file: a cloud edit deferred while a turn
    // streamed is pulled now, with every other deferred one.
    QCoro::Task<void> pullChangedCloudPath(QString path);
    QCoro::Task<void> _maybeBackfillArtifactsFromHistory();
    // The path as the agent may touch it on disk: project-relative, "/"
    // separators, no absolute or drive form, "..", external-editor prefix
    // or NUL. None (and one log line) otherwise.
    static std::optional<QString> _agentWritablePath(const QString &operation, const QString &path);

    // ---- The overlay ---------------------------------------------------------------------
    // An editor save or a rejected diff: nothing when the overlay already
    // holds exactly this text.
    void updateFileContentLocal(const QString &content, const QString &path, bool invalidateContext = true,
                                bool notify = true);
    // The path's model takes the text (in place, or appended as a new list)
    // and its overlay entry goes.
    void _upsertInMemoryFile(const QString &content, const QString &path, bool invalidateContext = true);
    // The explorer created, copied or moved a file the assistant tracks.
    void registerNewFileLocal(const QString &content, const QString &path);
    void renameFileLocal(const QString &newPath, const QString &previousPath);
    // The scope's new turn measures its edits against the overlay as it is
    // now, protected paths left out.
    void _resetStreamBaselinesForTurn(const TurnScope &scope);
    // The agent's text of the path; false when the overlay held it already.
    bool holdAgentText(const QString &path, const QString &content);
    const QList<FileModel> &files() const { return _files; }
    const QMap<QString, QString> &fileContentOverlay() const { return _fileContentOverlay; }
    qint64 filesRevision() const { return _filesRevision; }
    // A parked project comes back to the foreground with its file state.
    void restoreParkedFiles(const QList<FileModel> &files, const QMap<QString, QString> &overlay);
    // The chat is gone: a backfill of its artifacts may run again for a new one.
    void forgetArtifactBackfill(const QString &chatId) { _artifactBackfillChatIds.remove(chatId); }

    // ---- Cloud edits still to pull -----------------------------------------------------------
    const QStringList &pendingCloudPullPaths() const { return _pendingCloudPullPaths; }
    // Appended in order, each once.
    void addPendingCloudPulls(const QStringList &paths);
    // Every pending path, which are pending no more.
    QStringList takePendingCloudPulls();
    // A pull that failed: its paths come first again, before those queued since.
    void requeueCloudPulls(const QStringList &paths);
    // True (and the pull counted) when the file in front of the user was not
    // pulled within the interval.
    bool claimActiveFileCloudPull(qint64 nowMs, qint64 intervalMs);

    // ---- Disk file models ------------------------------------------------------------------
    QCoro::Task<void> reloadDiskFileModels(bool notify = true);
    void _loadFiles();
    QCoro::Task<void> _loadFilesAsync();
    // A project is bound afresh: its file state starts empty, and reloads
    // begun for the one before drop their results.
    void _resetProjectFiles();

    QList<FileModel> _files;
    qint64 _filesRevision = 0;
    QSet<QString> _artifactBackfillChatIds;
    // Rises with every fresh project binding; a reload that began under an
    // older value belongs to a project no longer shown.
    qint64 _fileModelsGeneration = 0;

private:
    // The project's, not one turn's: the agent's texts stay until the files
    // take them, and the pulls wait for whichever turn ends next.
    QMap<QString, QString> _fileContentOverlay;
    // Insertion-ordered, no duplicates; shared by every chat.
    QStringList _pendingCloudPullPaths;
    std::optional<qint64> _lastActiveFileCloudPullAt;

    ControllerAiAssistant &m_controller;
    AiAssistantCore &m_core;
    AiAssistantChat &m_chat;
    const AiAssistantTranscript &m_transcript;
    AiAssistantToolsCore &m_toolsCore;
    const AiAssistantEnvironment &m_environment;
    AiAssistantSkills &m_skills;
};

} // namespace orvane
