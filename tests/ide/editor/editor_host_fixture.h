/*
 * Lets editor tests play the surroundings that the editor zone reads from and writes to. A test
 * fills an EditorHostWorld, editorHostSources wraps it in one object that serves as assistant,
 * project and actions, and the zone's calls come back as recorded writes, counters and files on
 * disk. The test and the sources share one world, so a value changed mid-test is seen at the next
 * call. Changing a value notifies nobody: the test fires the world's notifier itself when watchers
 * should look again. EditorHostProject pairs such a world with a temporary folder opened in a
 * session.
 */
#pragma once

#include "app/core/async.h"
#include "app/ide/editor/development_editor_sources.h"
#include "app/ide/session/controller_ide_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace orvane::test {

// What the editor zone reads of the assistant, the project and the lock, as
// plain values a test sets, and every write it makes, in order.
struct EditorHostWorld {
    bool streaming = false;
    bool filesLoading = false;
    bool longTask = false;
    QList<FileModel> files;
    // Kept apart from sessionContent, so a test can give a path text without marking it as session
    // content, or the reverse. A path missing here reads as an empty string.
    QHash<QString, QString> assistantContent;
    QSet<QString> sessionContent;
    std::optional<ProjectModel> project;
    bool canEdit = true;
    bool canDelete = true;
    // Has three states: no value, false and true. The default is a known false, which is not the
    // same as no value.
    std::optional<bool> applyingGitWrite = false;
    int restoredClean = 0;
    bool autoSave = true;
    // Answers of the writes, first to last; written once they run out.
    QList<bool> writeAnswers;
    // One call as it was received. The root is not kept, so a test that cares about it has to
    // supply its own writeText.
    struct Write {
        QString text;
        QString path;
        bool flush = false;
    };
    QList<Write> writes;
    QString diskRoot;
    int exportCalls = 0;
    // Null lets an export finish at once; otherwise each export waits until the test settles this
    // outcome.
    std::shared_ptr<detail::SharedOutcome<void>> exportGate;
    std::optional<QString> exportFolder = QStringLiteral("/tmp/exports");
    CodeEditorThemeId theme = CodeEditorThemeId::orvane;
    int findInFilesReveals = 0;
    // Replaces the recorded write above; the project's own writer, say.
    std::function<QCoro::Task<bool>(QString text, QString root, QString path, bool flush)> writeText;
    // The code editor body; none: the zone's own.
    std::function<DevelopmentCodeEditorBody *(QWidget *parent)> codeEditor;
    // Fires as the assistant's controller would during a turn.
    ChangeNotifier assistant;
};

inline QCoro::Task<bool> editorHostWrite(std::shared_ptr<EditorHostWorld> world, QString text, QString root,
                                         QString path, bool flush)
{
    // Recorded before the answer is taken, so a refused write is listed too. With writeAnswers
    // {false, true}, three writes are answered false, true, true as long as their files open, and
    // all three are in the list.
    world->writes.append({text, path, flush});
    const bool answer = world->writeAnswers.isEmpty() ? true : world->writeAnswers.takeFirst();
    if (!answer)
        co_return false;
    // QFile creates no folders: a path whose parent folder is absent fails to open, and the write
    // answers false although the test asked for true.
    QFile out(QDir(root).filePath(path));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        co_return false;
    out.write(text.toUtf8());
    co_return true;
}

inline QCoro::Task<void> editorHostExport(std::shared_ptr<EditorHostWorld> world)
{
    // Counted before the wait, so a test can see that an export has begun while the gate still
    // holds it.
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

// The three parts of the editor zone's sources over one world.
class EditorHostWorldSources final : public DevelopmentEditorAssistant,
                                     public DevelopmentEditorProject,
                                     public DevelopmentEditorActions {
public:
    explicit EditorHostWorldSources(std::shared_ptr<EditorHostWorld> world) : m_world(std::move(world)) {}

    bool isAnyChatStreaming() override { return m_world->streaming; }
    QList<FileModel> effectiveFileModels() override { return m_world->files; }
    bool filesLoading() override { return m_world->filesLoading; }
    QString contentForPath(const QString &path) override { return m_world->assistantContent.value(path); }
    bool hasSessionContentForPath(const QString &path) override { return m_world->sessionContent.contains(path); }

    std::optional<ProjectModel> project() override { return m_world->project; }
    bool canEditProject() override { return m_world->canEdit; }
    bool canDeleteProject() override { return m_world->canDelete; }
    std::optional<bool> isApplyingGitWrite() override { return m_world->applyingGitWrite; }
    void noteRestoredClean() override { ++m_world->restoredClean; }
    CodeEditorThemeId themeId() override { return m_world->theme; }
    bool cloudAutoSaveEnabled() override { return m_world->autoSave; }
    bool aiPanelOnLeft() override { return false; }

    QCoro::Task<bool> writeText(QString text, QString root, QString path, bool flush) override
    {
        // A replacement takes over wholly: nothing is added to writes and no entry of writeAnswers
        // is used up.
        if (m_world->writeText)
            return m_world->writeText(std::move(text), std::move(root), std::move(path), flush);
        return editorHostWrite(m_world, std::move(text), std::move(root), std::move(path), flush);
    }
    void revealFindInFiles() override { ++m_world->findInFilesReveals; }
    QCoro::Task<std::optional<QString>> exportDialog(QWidget *, QString) override
    {
        return editorHostExportDialog(m_world->exportFolder);
    }
    QCoro::Task<void> exportProject(QWidget *, QString, QList<FileModel>, QString) override
    {
        return editorHostExport(m_world);
    }
    bool longTaskActive() override { return m_world->longTask; }
    DevelopmentCodeEditorBody *codeEditor(QWidget *parent) override
    {
        return m_world->codeEditor ? m_world->codeEditor(parent) : nullptr;
    }

private:
    std::shared_ptr<EditorHostWorld> m_world;
};

inline DevelopmentEditorSources editorHostSources(const std::shared_ptr<EditorHostWorld> &world)
{
    auto parts = std::make_shared<EditorHostWorldSources>(world);
    DevelopmentEditorSources s;
    s.assistant = parts;
    s.project = parts;
    s.actions = parts;
    // A plain pointer into the world. It stays valid while the parts above are kept, because they
    // own a share of that world.
    s.watched = {&world->assistant};
    return s;
}

// A local project folder open in a session.
struct EditorHostProject {
    // Declared before the session and so destroyed after it: the folder still exists while the
    // session is torn down.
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
        // Opening a file for writing does not create its folders, so "lib/a/b.dart" needs lib/a
        // made first.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(bytes);
    }
    QString read(const QString &relative) const
    {
        QFile in(QDir(dir.path()).filePath(relative));
        // The marker keeps a file that cannot be opened apart from an empty one, which reads as
        // "".
        return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QStringLiteral("<absent>");
    }
    void select(const QStringList &paths, const QString &active) { session.setOpenFiles(paths, active); }
};

} // namespace orvane::test
