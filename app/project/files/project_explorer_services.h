#pragma once

#include "app/core/slot_table.h"

#include "app/project/files/new_file_dialog_result.h"
#include "app/project/files/project_explorer_context_menu_item.h"
#include "app/project/files/project_explorer_target.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace orvane {

// What the explorer's file operations need of the IDE session, the editor
// lock, the assistant, the version history and the views. The IDE workbench
// and the assistant sit above this folder and fill their parts at start-up.
// An empty member is a wiring fault: reported, and the call is skipped (an
// empty edit-right test answers false, so no file is changed without a
// session that grants it). Tests install fakes.
struct ProjectExplorerServices {
    // ---- IDE session ----------------------------------------------------
    std::function<std::optional<QString>()> projectRoot;
    // None: the whole tree changed; else each path counts as a local write.
    std::function<void(const std::optional<QStringList> &paths)> notifyProjectTreeChanged;
    std::function<void()> collapseAllFolders;
    std::function<void(const QString &path)> setFolderExpanded;
    // Awaited before a rename or move: pending editor saves of the path and
    // below reach the file while it still has its old name.
    std::function<QCoro::Task<void>(const QString &oldPath)> flushPendingDiskSavesUnder;
    std::function<void(const QString &newPath, const QString &oldPath)> remapTrackedPathsWithPrefix;
    std::function<void(const QString &path)> closeDeletedPath;

    // ---- Editor lock ----------------------------------------------------
    std::function<bool()> canEditProject;

    // ---- Assistant --------------------------------------------------------
    std::function<void(const QString &text, const QString &path)> registerNewFileLocal;
    std::function<void(const QString &newPath, const QString &oldPath)> renameFileLocal;
    std::function<void(const QString &path)> deleteFileLocal;
    std::function<void(ProjectExplorerTargetKind kind, const QString &path)> addExplorerTargetToPrompt;

    // ---- Version history -------------------------------------------------
    std::function<void()> noteLocalEdits;

    // ---- Views ------------------------------------------------------------
    // The chosen entry's id, none when dismissed.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *context, QPoint globalPosition,
                                                      QList<ProjectExplorerContextMenuItem> items)>
        showContextMenu;
    std::function<QCoro::Task<std::optional<NewFileDialogResult>>(QWidget *context, QString folder)> showNewFileDialog;
    // One-line input: the trimmed text, none when closed otherwise.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *context, QString title, QString hint,
                                                      QString confirmLabel)>
        promptForName;
    // A destructive confirmation with "Delete" and "Cancel".
    std::function<QCoro::Task<bool>(QWidget *context, QString title, QString message)> confirmDelete;
    std::function<void(QWidget *context, const QString &message)> showSnackBar;
    std::function<void(const QString &text)> setClipboardText;

    ORVANE_SLOTS("ProjectExplorerServices", projectRoot, notifyProjectTreeChanged, collapseAllFolders, setFolderExpanded,
                 flushPendingDiskSavesUnder, remapTrackedPathsWithPrefix, closeDeletedPath, canEditProject,
                 registerNewFileLocal, renameFileLocal, deleteFileLocal, addExplorerTargetToPrompt, noteLocalEdits,
                 showContextMenu, showNewFileDialog, promptForName, confirmDelete, showSnackBar, setClipboardText)

    // The kit's dialogs, snack bars, the system clipboard, the context menu
    // and the new-file dialog; the other members stay empty.
    static ProjectExplorerServices withViews();
    // The process's services; FeatureHooks fills what lives above.
    static ProjectExplorerServices &installed();
};

} // namespace orvane
