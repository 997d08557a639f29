#pragma once

#include "app/core/async.h"
#include "app/ide/editor/development_editor_sources.h"
#include "app/ide/session/controller_ide_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace orvane::test {

// What the editor zone reads of the assistant, the project and the lock, as
// plain values a test sets, and every write it makes, in order.
struct EditorHostWorld {
    bool streaming = false;
    bool filesLoading = false;
    QList<FileModel> files;
    QHash<QString, QString> assistantContent;
    QSet<QString> sessionContent;
    std::optional<ProjectModel> project;
    bool canEdit = true;
    bool canDelete = true;
    std::optional<bool> applyingGitWrite = false;
    int restoredClean = 0;
    bool autoSave = true;
    // Answers of the writes, first to last; written once they run out.
    QList<bool> writeAnswers;
    struct Write {
        QString text;
        QString path;
        bool flush = false;
    };
    QList<Write> writes;
    QString diskRoot;
    int exportCalls = 0;
    std::shared_ptr<detail::SharedOutcome<void>> exportGate;
    std::optional<QString> exportFolder = QStringLiteral("/tmp/exports");
    // Fires as the assistant's controller would during a turn.
    ChangeNotifier assistant;
};

inline QCoro::Task<bool> editorHostWrite(std::shared_ptr<EditorHostWorld> world, QString text, QString root,
                                         QString path, bool flush)
{
    world->writes.append({text, path, flush});
    const bool answer = world->writeAnswers.isEmpty() ? true : world->writeAnswers.takeFirst();
    if (!answer)
        co_return false;
    QFile out(QDir(root).filePath(path));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        co_return false;
    out.write(text.toUtf8());
    co_return true;
}

inline QCoro::Task<void> editorHostExport(std::shared_ptr<EditorHostWorld> world)
{
    ++world->exportCalls;
    if (world->exportGate) {
        detail::SharedOutcomeAwaiter<void> waiting(world->exportGate);
        co_await waiting;
    }
}

inline QCoro::Task<std::optional<QString>> editorHostExportDialog(std::optional<QString> folder)
{
    co_return folder;
}

inline DevelopmentEditorSources editorHostSources(const std::shared_ptr<EditorHostWorld> &world)
{
    DevelopmentEditorSources s;
    s.isAnyChatStreaming = [world] { return world->streaming; };
    s.effectiveFileModels = [world] { return world->files; };
    s.filesLoading = [world] { return world->filesLoading; };
    s.contentForPath = [world](const QString &path) { return world->assistantContent.value(path); };
    s.hasSessionContentForPath = [world](const QString &path) { return world->sessionContent.contains(path); };
    s.project = [world] { return world->project; };
    s.canEditProject = [world] { return world->canEdit; };
    s.canDeleteProject = [world] { return world->canDelete; };
    s.isApplyingGitWrite = [world] { return world->applyingGitWrite; };
    s.noteRestoredClean = [world] { ++world->restoredClean; };
    s.themeId = [] { return CodeEditorThemeId::orvane; };
    s.cloudAutoSaveEnabled = [world] { return world->autoSave; };
    s.aiPanelOnLeft = [] { return false; };
    s.writeText = [world](QString text, QString root, QString path, bool flush) {
        return editorHostWrite(world, std::move(text), std::move(root), std::move(path), flush);
    };
    s.exportDialog = [world](QWidget *, QString) { return editorHostExportDialog(world->exportFolder); };
    s.exportProject = [world](QWidget *, QString, QList<FileModel>, QString) { return editorHostExport(world); };
    s.watched = {&world->assistant};
    return s;
}

// A local project folder open in a session.
struct EditorHostProject {
    QTemporaryDir dir;
    ControllerIdeSession session;
    std::shared_ptr<EditorHostWorld> world = std::make_shared<EditorHostWorld>();

    EditorHostProject()
    {
        session.openLocalProjectRoot(dir.path());
        world->diskRoot = dir.path();
    }
    QString root() const { return dir.path(); }
    void write(const QString &relative, const QByteArray &bytes) const
    {
        const QString file = QDir(dir.path()).filePath(relative);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(bytes);
    }
    QString read(const QString &relative) const
    {
        QFile in(QDir(dir.path()).filePath(relative));
        return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QStringLiteral("<absent>");
    }
    void select(const QStringList &paths, const QString &active) { session.setOpenFiles(paths, active); }
};

} // namespace orvane::test
