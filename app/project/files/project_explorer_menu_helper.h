#pragma once

#include "app/project/files/project_explorer_context_menu_item.h"
#include "app/project/files/project_explorer_services.h"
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

// The operations behind the explorer's context menu and its new-file
// buttons: builds the menu of the item that was right-clicked, runs the
// chosen entry, and carries out new file, new folder, duplicate, copy, cut
// and paste, rename, delete and copy-path, keeping the assistant's file
// list, the IDE session and the version history in step.
class ProjectExplorerMenuHelper {
public:
    using OpenFile = std::function<void(const QString &path)>;
    using ReloadExplorer = std::function<void()>;
    using StartInlineRename = std::function<void(const ProjectExplorerTarget &target)>;

    explicit ProjectExplorerMenuHelper(ProjectExplorerServices services = ProjectExplorerServices::installed());

    // The menu for the target, groups parted by dividers.
    static QList<ProjectExplorerContextMenuItem> menuItemsFor(const ProjectExplorerTarget &target,
                                                              bool clipboardHasContent);

    QCoro::Task<void> show(QWidget *context, QPoint globalPosition, OpenFile openFile, ReloadExplorer reload,
                           StartInlineRename startInlineRename, ProjectExplorerTarget target);
    QCoro::Task<void> createNewFile(QWidget *context, OpenFile openFile, ReloadExplorer reload, QString folder);
    QCoro::Task<void> createNewDartFile(QWidget *context, OpenFile openFile, ReloadExplorer reload, QString folder);
    // True when renamed or when there was nothing to do; false when the
    // rename failed (the explorer then says "Could not rename.").
    QCoro::Task<bool> commitRename(QString newName, ReloadExplorer reload, QString projectRoot,
                                   ProjectExplorerTarget target);

    static inline const QString viewOnlyMessage =
        QStringLiteral("You are in view-only mode. Request edit access from the banner above.");

private:
    struct Flow;

    bool mayEdit(QWidget *context) const;
    QCoro::Task<void> _createFileWithOptionalDialog(QWidget *context, OpenFile openFile, ReloadExplorer reload,
                                                    QString folder, bool useDialog);
    QCoro::Task<void> _runEntry(QString id, Flow flow, ProjectExplorerTarget target);
    QCoro::Task<void> _createFile(Flow flow, QString folder, bool useDialog);
    QCoro::Task<void> _createFolder(Flow flow, QString folder);
    QCoro::Task<void> _duplicateTarget(Flow flow, ProjectExplorerTarget target);
    QCoro::Task<void> _pasteClipboard(Flow flow, QString destinationFolder);
    QCoro::Task<void> _syncMovedPaths(QString root, ProjectExplorerTargetKind kind, QString newPath, QString oldPath);
    // Each file now under newFolder came from the same place under oldFolder:
    // the assistant follows the tracked ones (and the session's tabs when
    // remapEach); answers old and new path of each, in pairs.
    QStringList _followMovedFiles(const QStringList &files, const QString &newFolder, const QString &oldFolder,
                                  bool remapEach);
    QCoro::Task<void> _deleteTarget(Flow flow, ProjectExplorerTarget target);
    void _copyRelativePath(const Flow &flow, const ProjectExplorerTarget &target);
    QCoro::Task<void> _registerCopiedFile(QString path, QString root);
    QCoro::Task<void> _noteCreatedPaths(bool isFolder, QString path, QString root);
    void _noteSyncPaths(const QStringList &paths);
    void _refreshExplorerTree(const Flow &flow, const QStringList &paths);
    void showMessage(const Flow &flow, const QString &message) const;
    void setExpanded(const QString &folder) const;

    ProjectExplorerServices m_services;
};

} // namespace orvane
