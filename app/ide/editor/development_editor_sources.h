#pragma once

#include "app/core/change_notifier.h"
#include "app/ide/editor/code_editor_theme_palette.h"
#include "app/platform/file_model.h"
#include "app/project/project_model.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace orvane {

class ControllerFindInFile;
class DevelopmentCodeEditorBody;

// Everything the editor zone reads or calls besides the IDE session: the
// assistant's view of the files, the project, the edit right, version
// history, the IDE settings and the header's actions. fromContainer() reads
// the program's controllers; tests give their own.
struct DevelopmentEditorSources {
    // ---- The assistant ------------------------------------------------------------
    std::function<bool()> isAnyChatStreaming;
    // The project's files with the assistant's in-memory overlay applied.
    std::function<QList<FileModel>()> effectiveFileModels;
    // The project's file list is still loading.
    std::function<bool()> filesLoading;
    std::function<QString(const QString &path)> contentForPath;
    std::function<bool(const QString &path)> hasSessionContentForPath;

    // ---- Project, account, edit lock, version history -----------------------------
    std::function<std::optional<ProjectModel>()> project;
    std::function<bool()> canEditProject;
    std::function<bool()> canDeleteProject;
    // History is applying or settling a write of its own; none when it cannot
    // be read (edits are taken then).
    std::function<std::optional<bool>()> isApplyingGitWrite;
    std::function<void()> noteRestoredClean;

    // ---- IDE settings ---------------------------------------------------------------
    std::function<CodeEditorThemeId()> themeId;
    std::function<bool()> cloudAutoSaveEnabled;
    std::function<bool()> aiPanelOnLeft;

    // ---- Writes and actions ---------------------------------------------------------
    // Writes the text into the project under root, creating no missing file
    // and letting an empty text overwrite; answers whether it was written.
    std::function<QCoro::Task<bool>(QString text, QString root, QString path, bool flushToDisk)> writeText;
    std::function<void()> revealFindInFiles;
    // The chosen parent folder, none when the dialog was closed.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *context, QString projectName)> exportDialog;
    std::function<QCoro::Task<void>(QWidget *context, QString parentFolder, QList<FileModel> files,
                                    QString projectName)>
        exportProject;

    // The code editor body; the bound code editor when none is given.
    std::function<DevelopmentCodeEditorBody *(QWidget *parent)> codeEditor;
    // A long task's progress overlay is up; the code editor takes the
    // keyboard focus back when it (or the files' loading) ends.
    std::function<bool()> longTaskActive;
    QPointer<ChangeNotifier> longTask;
    // Which code editor's find bar the workbench drives; none: no find bar.
    QPointer<ControllerFindInFile> findInFile;

    // The zone rebuilds when any of these changes.
    QList<QPointer<ChangeNotifier>> watched;
    // The assistant's editor surface: its notifications re-resolve the text.
    QPointer<ChangeNotifier> editorSurface;

    static DevelopmentEditorSources fromContainer();
};

} // namespace orvane
