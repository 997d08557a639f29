/*
 * Builds the explorer's right-click menu and carries out the chosen entry in coroutines that work
 * on paths inside the project root. show() checks edit rights and root, awaits the menu, then
 * hands the id to _runEntry, which picks the operation; the new-file buttons join at _createFile,
 * and an inline rename comes back through commitRename. An operation changes the disk first and,
 * only on success, registers files, notes edits and refreshes the tree. Services and view may both
 * be absent, so they are tested before use. The coroutines read m_services after their awaits, so
 * the helper must outlive them.
 */
#include "app/project/files/project_explorer_menu_helper.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/project_new_file_types_helper.h"
#include "app/project/files/project_explorer_clipboard.h"
#include "app/project/project_workspace_helper.h"
#include "app/ui/ide_keymap.h"

#include <QPointer>
#include <QWidget>

namespace orvane {

using Kind = ProjectExplorerTargetKind;
using Helper = ProjectWorkspaceHelper;

// What one operation carries from the explorer view through its steps. The
// view can go while a dialog or the disk is awaited: messages and the view's
// callbacks are used only while it is still shown.
struct ProjectExplorerMenuHelper::Flow {
    // Turns null by itself when the widget is destroyed; a view that is merely hidden still counts
    // as shown.
    QPointer<QWidget> context;
    // Tells a caller that passed no view, for whom everything still runs, from one whose view was
    // destroyed while a step waited.
    bool hadContext = false;
    // Taken once at the start, so the whole operation works on the same project even if another is
    // opened during an await.
    QString root;
    OpenFile openFile;
    ReloadExplorer reload;

    // False only when there was a view and it is gone. With a null context hadContext is false, so
    // the answer stays true throughout.
    bool viewShown() const { return !hadContext || context; }
};

namespace {

// The id is what show and _runEntry compare against, so a new entry needs the same string there;
// an id that matches no branch does nothing. The shortcut becomes label text only: setting it here
// does not make the key work.
ProjectExplorerContextMenuItem explorerMenuEntry(const char *id, const QString &label,
                                                 std::optional<QKeyCombination> shortcut = std::nullopt,
                                                 bool enabled = true, bool destructive = false)
{
    ProjectExplorerContextMenuItem item;
    item.id = QString::fromLatin1(id);
    item.label = label;
    if (shortcut)
        item.shortcutLabel = IdeKeymap::formatActivator(*shortcut);
    item.enabled = enabled;
    item.destructive = destructive;
    return item;
}

QString explorerDeleteMessage(const QString &path)
{
    return QStringLiteral("Delete \"") + path + QStringLiteral("\"?\nThis cannot be undone.");
}

} // namespace

// Keeps its own copy of the services: a function put into installed() later does not reach a
// helper that already exists.
ProjectExplorerMenuHelper::ProjectExplorerMenuHelper(ProjectExplorerServices services)
    : m_services(std::move(services))
{
}

// Collects the entries in groups, then joins them with dividers, so a group can be left out
// without a stray line. A file gets 6 groups with 10 entries and 5 dividers, 15 items; the root
// gets 5 groups with 8 entries and 4 dividers, 12 items. A group must not be empty, or two
// dividers would meet.
QList<ProjectExplorerContextMenuItem> ProjectExplorerMenuHelper::menuItemsFor(const ProjectExplorerTarget &target,
                                                                              bool clipboardHasContent)
{
    const bool isRoot = target.kind == Kind::root;
    const bool isFolder = target.kind == Kind::folder;
    const bool isFile = target.kind == Kind::file;
    using K = IdeKeymap;
    QList<QList<ProjectExplorerContextMenuItem>> groups;
    if (isRoot || isFolder)
        groups.append({explorerMenuEntry("new_file", QStringLiteral("New File...")),
                       explorerMenuEntry("new_dart", QStringLiteral("New Dart File...")),
                       explorerMenuEntry("new_folder", QStringLiteral("New Folder..."))});
    if (isFile)
        groups.append({explorerMenuEntry("open", QStringLiteral("Open"))});
    groups.append({explorerMenuEntry("add_to_ai", isFile ? QStringLiteral("Add File to AI Chat")
                                                         : QStringLiteral("Add Folder to AI Chat"))});
    QList<ProjectExplorerContextMenuItem> clipboard;
    // The root can be pasted into, but not cut, copied, duplicated, renamed or deleted.
    if (!isRoot) {
        clipboard.append(explorerMenuEntry("cut", QStringLiteral("Cut"), K::primaryModifierShortcut(Qt::Key_X)));
        clipboard.append(explorerMenuEntry("copy", QStringLiteral("Copy"), K::primaryModifierShortcut(Qt::Key_C)));
    }
    // Paste is listed for every target but disabled for a file, which cannot hold other entries,
    // and while the clipboard is empty.
    clipboard.append(explorerMenuEntry("paste", QStringLiteral("Paste"), K::primaryModifierShortcut(Qt::Key_V),
                                       !isFile && clipboardHasContent));
    if (!isRoot)
        clipboard.append(
            explorerMenuEntry("duplicate", QStringLiteral("Duplicate"), K::primaryModifierShortcut(Qt::Key_D)));
    groups.append(clipboard);
    groups.append({explorerMenuEntry("copy_relative_path", QStringLiteral("Copy Relative Path"),
                                     K::primaryModifierShortcut(Qt::Key_C, Qt::ShiftModifier | Qt::AltModifier))});
    // Of Delete's two trailing flags the second marks it destructive; the first repeats the
    // default for enabled only to reach it.
    if (!isRoot)
        groups.append({explorerMenuEntry("rename", QStringLiteral("Rename..."), QKeyCombination(Qt::Key_Return)),
                       explorerMenuEntry("delete", QStringLiteral("Delete"), QKeyCombination(Qt::Key_Delete), true,
                                         true)});
    QList<ProjectExplorerContextMenuItem> view{explorerMenuEntry("refresh", QStringLiteral("Refresh"))};
    if (!isFile)
        view.append(explorerMenuEntry("collapse_all", QStringLiteral("Collapse All")));
    groups.append(view);

    QList<ProjectExplorerContextMenuItem> items;
    for (const auto &group : std::as_const(groups)) {
        // The divider goes before a group and is skipped for the first, so the menu neither starts
        // nor ends with one.
        if (!items.isEmpty())
            items.append(ProjectExplorerContextMenuItem::divider());
        items.append(group);
    }
    return items;
}

// Editing is refused unless canEditProject is set and says yes, so leaving that service unset
// makes the explorer view-only.
bool ProjectExplorerMenuHelper::mayEdit(QWidget *context) const
{
    if (ORVANE_FILLED(m_services.canEditProject) && m_services.canEditProject())
        return true;
    if (ORVANE_FILLED(m_services.showSnackBar))
        m_services.showSnackBar(context, viewOnlyMessage);
    return false;
}

// Drops the message when the view is gone, so callers need no check of their own after an await.
void ProjectExplorerMenuHelper::showMessage(const Flow &flow, const QString &message) const
{
    if (flow.viewShown() && ORVANE_FILLED(m_services.showSnackBar))
        m_services.showSnackBar(flow.context, message);
}

void ProjectExplorerMenuHelper::setExpanded(const QString &folder) const
{
    if (ORVANE_FILLED(m_services.setFolderExpanded))
        m_services.setFolderExpanded(folder);
}

// Rights and root are settled before the menu opens, so a view-only user gets the message in place
// of a menu. The parameters are taken by value because the coroutine goes on after the caller's
// temporaries are gone.
QCoro::Task<void> ProjectExplorerMenuHelper::show(QWidget *context, QPoint globalPosition, OpenFile openFile,
                                                  ReloadExplorer reload, StartInlineRename startInlineRename,
                                                  ProjectExplorerTarget target)
{
    if (!mayEdit(context))
        co_return;
    std::optional<QString> root;
    if (ORVANE_FILLED(m_services.projectRoot))
        root = m_services.projectRoot();
    if (!root || !ORVANE_FILLED(m_services.showContextMenu))
        co_return;
    // Built before the first await: the QPointer has to be watching the view while the menu is
    // open.
    Flow flow{context, context != nullptr, *root, std::move(openFile), std::move(reload)};
    const QList<ProjectExplorerContextMenuItem> items =
        menuItemsFor(target, ProjectExplorerClipboard::instance().hasContent());
    const std::optional<QString> chosen = co_await m_services.showContextMenu(context, globalPosition, items);
    // No id means the menu was closed without a choice. The view check also covers the callbacks
    // that _runEntry calls directly, since it does so without awaiting anything first.
    if (!chosen || !flow.viewShown())
        co_return;
    // Rename is answered here because _runEntry is not given this callback. It only starts the
    // editing; the disk changes when commitRename is called with the new name.
    if (*chosen == QLatin1String("rename")) {
        if (startInlineRename)
            startInlineRename(target);
        co_return;
    }
    co_await _runEntry(*chosen, std::move(flow), std::move(target));
}

QCoro::Task<void> ProjectExplorerMenuHelper::_runEntry(QString id, Flow flow, ProjectExplorerTarget target)
{
    // The root's own path is a sentinel: its operations take the top level.
    QString ownPath = target.path;
    if (target.kind == Kind::root)
        ownPath.clear();
    // New files and folders go here. Paste takes ownPath instead, which fits because the menu
    // enables it only for the root and for folders.
    const QString folder = target.parentFolderPath();
    if (id == QLatin1String("new_dart")) {
        co_await _createFile(std::move(flow), folder, false);
    } else if (id == QLatin1String("new_file")) {
        co_await _createFile(std::move(flow), folder, true);
    } else if (id == QLatin1String("new_folder")) {
        co_await _createFolder(std::move(flow), folder);
    } else if (id == QLatin1String("open")) {
        if (flow.openFile)
            flow.openFile(target.path);
    } else if (id == QLatin1String("add_to_ai")) {
        if (ORVANE_FILLED(m_services.addExplorerTargetToPrompt))
            m_services.addExplorerTargetToPrompt(target.kind, ownPath);
        QString added = QStringLiteral("Added folder to AI prompt");
        if (target.kind == Kind::file)
            added = QStringLiteral("Added ") + target.displayName + QStringLiteral(" to AI prompt");
        showMessage(flow, added);
    } else if (id == QLatin1String("cut")) {
        // Only kind and path are handed over; the move itself is made by _pasteClipboard.
        ProjectExplorerClipboard::instance().cut(target.kind, target.path);
    } else if (id == QLatin1String("copy")) {
        ProjectExplorerClipboard::instance().copy(target.kind, target.path);
    } else if (id == QLatin1String("paste")) {
        co_await _pasteClipboard(std::move(flow), ownPath);
    } else if (id == QLatin1String("duplicate")) {
        co_await _duplicateTarget(std::move(flow), std::move(target));
    } else if (id == QLatin1String("copy_relative_path")) {
        _copyRelativePath(flow, target);
    } else if (id == QLatin1String("delete")) {
        co_await _deleteTarget(std::move(flow), std::move(target));
    } else if (id == QLatin1String("refresh")) {
        // Passes nullopt where _refreshExplorerTree passes a list: no particular paths are named
        // as changed.
        if (ORVANE_FILLED(m_services.notifyProjectTreeChanged))
            m_services.notifyProjectTreeChanged(std::nullopt);
        if (flow.reload)
            flow.reload();
    } else if (id == QLatin1String("collapse_all")) {
        if (ORVANE_FILLED(m_services.collapseAllFolders))
            m_services.collapseAllFolders();
    }
}

QCoro::Task<void> ProjectExplorerMenuHelper::createNewFile(QWidget *context, OpenFile openFile, ReloadExplorer reload,
                                                           QString folder)
{
    co_await _createFileWithOptionalDialog(context, std::move(openFile), std::move(reload), std::move(folder), true);
}

QCoro::Task<void> ProjectExplorerMenuHelper::createNewDartFile(QWidget *context, OpenFile openFile,
                                                               ReloadExplorer reload, QString folder)
{
    co_await _createFileWithOptionalDialog(context, std::move(openFile), std::move(reload), std::move(folder), false);
}

// The buttons do not come through the menu, so the rights and root checks of show are made here as
// well.
QCoro::Task<void> ProjectExplorerMenuHelper::_createFileWithOptionalDialog(QWidget *context, OpenFile openFile,
                                                                           ReloadExplorer reload, QString folder,
                                                                           bool useDialog)
{
    if (!mayEdit(context))
        co_return;
    std::optional<QString> root;
    if (ORVANE_FILLED(m_services.projectRoot))
        root = m_services.projectRoot();
    if (!root)
        co_return;
    Flow flow{context, context != nullptr, *root, std::move(openFile), std::move(reload)};
    co_await _createFile(std::move(flow), std::move(folder), useDialog);
}

// With useDialog the dialog supplies both name and type; without it only a name is asked and the
// default type stands. Both ways join at the path, and leaving either without an answer creates
// nothing.
QCoro::Task<void> ProjectExplorerMenuHelper::_createFile(Flow flow, QString folder, bool useDialog)
{
    QString fileName;
    ProjectNewFileType type = ProjectNewFileTypesHelper::defaultType();
    if (useDialog) {
        if (!ORVANE_FILLED(m_services.showNewFileDialog))
            co_return;
        QWidget *context = flow.context;
        const std::optional<NewFileDialogResult> result = co_await m_services.showNewFileDialog(context, folder);
        if (!result)
            co_return;
        // The dialog's name is used as it comes; only a name typed into the plain prompt goes
        // through resolveFileName.
        fileName = result->fileName;
        type = result->type;
    } else {
        if (!ORVANE_FILLED(m_services.promptForName))
            co_return;
        const QString title = QStringLiteral("New Dart File");
        const QString hint = QStringLiteral("home_view.dart");
        const QString confirm = QStringLiteral("OK");
        QWidget *context = flow.context;
        const std::optional<QString> answer = co_await m_services.promptForName(context, title, hint, confirm);
        if (!answer || answer->trimmed().isEmpty())
            co_return;
        fileName = ProjectNewFileTypesHelper::resolveFileName(*answer, type);
    }
    const QString path = Helper::joinPath(folder, fileName);
    // A type without default content gives an empty file.
    const QString text = ProjectNewFileTypesHelper::defaultContentForType(type).value_or(QString());
    const bool created = co_await Helper::createEmptyFile(flow.root, path, text);
    if (!created) {
        showMessage(flow, QStringLiteral("Could not create file."));
        co_return;
    }
    // The registered text is the one just written, so the file need not be read back. This and the
    // steps after it run even when the view has gone; only the reload and the opening depend on
    // it.
    if (Helper::shouldTrackInAiSession(path) && ORVANE_FILLED(m_services.registerNewFileLocal))
        m_services.registerNewFileLocal(text, path);
    _noteSyncPaths({path});
    // An empty folder means the top level, so there is no folder path to expand.
    if (!folder.isEmpty())
        setExpanded(folder);
    _refreshExplorerTree(flow, {path});
    if (flow.viewShown() && flow.openFile)
        flow.openFile(path);
}

// A new folder brings no file content, so nothing is registered or noted as an edit; only the
// expansion state and the tree are updated.
QCoro::Task<void> ProjectExplorerMenuHelper::_createFolder(Flow flow, QString folder)
{
    if (!ORVANE_FILLED(m_services.promptForName))
        co_return;
    const QString title = QStringLiteral("New Folder");
    const QString hint = QStringLiteral("widgets/home_view");
    const QString confirm = QStringLiteral("OK");
    QWidget *context = flow.context;
    const std::optional<QString> answer = co_await m_services.promptForName(context, title, hint, confirm);
    if (!answer || answer->trimmed().isEmpty())
        co_return;
    const QString path = Helper::joinPath(folder, *answer);
    const bool created = co_await Helper::createDirectory(flow.root, path);
    if (!created) {
        showMessage(flow, QStringLiteral("Could not create folder."));
        co_return;
    }
    // The new folder and the one holding it are marked expanded before the reload is asked for.
    setExpanded(path);
    if (!folder.isEmpty())
        setExpanded(folder);
    _refreshExplorerTree(flow, {path});
}

// Puts the copy beside the original under a name from uniqueSiblingPath, then handles it as new
// content: its files are registered and noted, and a single file is opened.
QCoro::Task<void> ProjectExplorerMenuHelper::_duplicateTarget(Flow flow, ProjectExplorerTarget target)
{
    const QString holder = Helper::parentFolderForPath(target.path);
    const QString copy = Helper::uniqueSiblingPath(target.displayName, holder, flow.root);
    const bool copied = co_await Helper::copyPath(flow.root, target.path, copy);
    if (!copied) {
        showMessage(flow, QStringLiteral("Could not duplicate."));
        co_return;
    }
    const bool isFolder = target.kind == Kind::folder;
    try {
        if (isFolder) {
            // Listed under the copy, not the original, because the copied files are the ones to
            // register.
            const QStringList files = co_await Helper::listFilePathsRecursive(flow.root, copy);
            for (const QString &file : files)
                co_await _registerCopiedFile(file, flow.root);
            setExpanded(copy);
        } else {
            co_await _registerCopiedFile(copy, flow.root);
            if (flow.viewShown() && flow.openFile)
                flow.openFile(copy);
        }
        co_await _noteCreatedPaths(isFolder, copy, flow.root);
    } catch (...) {
        log(QStringLiteral("ProjectExplorerMenuHelper._duplicateTarget: ") + errorText(std::current_exception()));
        co_return;
    }
    if (!holder.isEmpty())
        setExpanded(holder);
    _refreshExplorerTree(flow, {copy});
}

// A cut is carried out as a rename, with tabs and records following the file; a copy leaves the
// source alone and counts as new content. An empty destinationFolder is the top level.
QCoro::Task<void> ProjectExplorerMenuHelper::_pasteClipboard(Flow flow, QString destinationFolder)
{
    ProjectExplorerClipboard &clipboard = ProjectExplorerClipboard::instance();
    // hasContent() is asked first because path() is dereferenced right after it. The root's path
    // is a sentinel and names no entry that could be moved or copied.
    if (!clipboard.hasContent() || *clipboard.path() == ProjectExplorerTarget::rootPath)
        co_return;
    // Copied out of the clipboard because it is a shared instance that another cut or copy can
    // change during the awaits below.
    const QString held = *clipboard.path();
    const Kind kind = clipboard.kind().value_or(Kind::file);
    const bool isCut = clipboard.isCut();
    const QString name = Helper::fileNameForPath(held);
    QString destination = Helper::joinPath(destinationFolder, name);
    // Pasting lib/a.dart into test aims at test/a.dart; only when that path is taken is a
    // different name in the same folder sought.
    if (Helper::projectRelativePathExists(flow.root, destination))
        destination = Helper::uniqueSiblingPath(name, destinationFolder, flow.root);

    bool done = false;
    try {
        if (isCut) {
            // Pending saves are awaited before the move; one that ran later would still write to
            // the path the file has just left.
            if (ORVANE_FILLED(m_services.flushPendingDiskSavesUnder)) {
                QCoro::Task<void> flushing = m_services.flushPendingDiskSavesUnder(held);
                co_await std::move(flushing);
            }
            done = co_await Helper::renamePath(flow.root, held, destination);
            // The clipboard is emptied only after a successful move, so a failed one can be tried
            // again. A copy leaves it filled and can be pasted repeatedly.
            if (done) {
                co_await _syncMovedPaths(flow.root, kind, destination, held);
                clipboard.clear();
            }
        } else {
            done = co_await Helper::copyPath(flow.root, held, destination);
            if (done) {
                if (kind == Kind::file)
                    co_await _registerCopiedFile(destination, flow.root);
                co_await _noteCreatedPaths(kind == Kind::folder, destination, flow.root);
            }
        }
    } catch (...) {
        // A listing that failed after the move or copy: the step ends here.
        log(QStringLiteral("ProjectExplorerMenuHelper._pasteClipboard: ") + errorText(std::current_exception()));
        co_return;
    }
    if (!done) {
        showMessage(flow, QStringLiteral("Could not paste."));
        co_return;
    }
    if (!destinationFolder.isEmpty())
        setExpanded(destinationFolder);
    // Built apart: g++ 12 mishandles a conditional of temporaries inside a
    // coroutine.
    QStringList refreshed{destination};
    // A move changes two places in the tree: where the entry arrived and where it was.
    if (isCut)
        refreshed.append(held);
    _refreshExplorerTree(flow, refreshed);
    // Only a copied file is opened here; for a moved one _syncMovedPaths has already remapped the
    // tabs.
    if (!isCut && kind == Kind::file && flow.viewShown() && flow.openFile)
        flow.openFile(destination);
}

// Called after the rename has succeeded, so the files are already at newPath. Mind the argument
// order: the new path comes before the old one, as in the services called here.
QCoro::Task<void> ProjectExplorerMenuHelper::_syncMovedPaths(QString root, ProjectExplorerTargetKind kind,
                                                             QString newPath, QString oldPath)
{
    // Open tabs follow every moved file, tracked by the assistant or not: a
    // tab left on the old path would point at nothing.
    if (kind != Kind::folder) {
        if (Helper::shouldTrackInAiSession(oldPath) && ORVANE_FILLED(m_services.renameFileLocal))
            m_services.renameFileLocal(newPath, oldPath);
        if (ORVANE_FILLED(m_services.remapTrackedPathsWithPrefix))
            m_services.remapTrackedPathsWithPrefix(newPath, oldPath);
        _noteSyncPaths({oldPath, newPath});
        co_return;
    }
    // The project may have been closed while the move was awaited; then there is no open project
    // whose tabs and records could follow.
    if (!ORVANE_FILLED(m_services.projectRoot) || !m_services.projectRoot())
        co_return;
    // Nothing is left to list at the old folder, so the files are read at the new one and their
    // old paths worked out from it.
    const QStringList files = co_await Helper::listFilePathsRecursive(root, newPath);
    _noteSyncPaths(_followMovedFiles(files, newPath, oldPath, true));
}

QStringList ProjectExplorerMenuHelper::_followMovedFiles(const QStringList &files, const QString &newFolder,
                                                         const QString &oldFolder, bool remapEach)
{
    QStringList changes;
    for (const QString &file : files) {
        // Swaps the folder prefix by length, so each file must start with newFolder. With lib/ui
        // moved to src/ui, src/ui/a.dart loses its first 6 characters, leaving /a.dart, and
        // becomes lib/ui/a.dart.
        const QString old = oldFolder + file.mid(newFolder.size());
        changes << old << file;
        if (Helper::shouldTrackInAiSession(file) && ORVANE_FILLED(m_services.renameFileLocal))
            m_services.renameFileLocal(file, old);
        if (remapEach && ORVANE_FILLED(m_services.remapTrackedPathsWithPrefix))
            m_services.remapTrackedPathsWithPrefix(file, old);
    }
    return changes;
}

// Neither checks edit rights nor shows a message; both are left to the caller, who learns of a
// failed rename from the answer.
QCoro::Task<bool> ProjectExplorerMenuHelper::commitRename(QString newName, ReloadExplorer reload, QString projectRoot,
                                                          ProjectExplorerTarget target)
{
    const QString name = newName.trimmed();
    // Typing " main.dart " for main.dart trims to the same name and counts as done without
    // touching the disk, as does a blank name.
    if (name.isEmpty() || name == target.displayName)
        co_return true;
    const QString oldPath = target.path;
    const QString newPath = Helper::joinPath(Helper::parentFolderForPath(oldPath), name);
    // As with a cut, waiting saves must reach the old path before it disappears.
    if (ORVANE_FILLED(m_services.flushPendingDiskSavesUnder)) {
        QCoro::Task<void> flushing = m_services.flushPendingDiskSavesUnder(oldPath);
        co_await std::move(flushing);
    }
    const bool renamed = co_await Helper::renamePath(projectRoot, oldPath, newPath);
    if (!renamed)
        co_return false;
    // One call serves both kinds: for a folder the paths act as a prefix for the files below it,
    // which is why _followMovedFiles is then told not to remap each file.
    if (ORVANE_FILLED(m_services.remapTrackedPathsWithPrefix))
        m_services.remapTrackedPathsWithPrefix(newPath, oldPath);
    if (target.kind == Kind::folder) {
        QStringList changes;
        try {
            const QStringList files = co_await Helper::listFilePathsRecursive(projectRoot, newPath);
            changes = _followMovedFiles(files, newPath, oldPath, false);
        } catch (...) {
            log(QStringLiteral("ProjectExplorerMenuHelper.commitRename: ") + errorText(std::current_exception()));
            // The rename on disk has already succeeded by now, so the answer is still true.
            co_return true;
        }
        _noteSyncPaths(changes);
    } else {
        if (Helper::shouldTrackInAiSession(oldPath) && ORVANE_FILLED(m_services.renameFileLocal))
            m_services.renameFileLocal(newPath, oldPath);
        _noteSyncPaths({oldPath, newPath});
    }
    // With a null context and hadContext false, viewShown() stays true and reload runs whenever it
    // is set. The caller's reload must therefore cope with being called after the awaits above.
    Flow flow{nullptr, false, projectRoot, {}, std::move(reload)};
    _refreshExplorerTree(flow, {oldPath, newPath});
    co_return true;
}

QCoro::Task<void> ProjectExplorerMenuHelper::_deleteTarget(Flow flow, ProjectExplorerTarget target)
{
    if (!ORVANE_FILLED(m_services.confirmDelete))
        co_return;
    const QString title = QStringLiteral("Delete");
    const QString message = explorerDeleteMessage(target.path);
    QWidget *context = flow.context;
    const bool confirmed = co_await m_services.confirmDelete(context, title, message);
    if (!confirmed)
        co_return;
    // The list is taken before deleting, since afterwards the folder can no longer tell which
    // records and tabs belonged to it.
    QStringList files;
    if (target.kind == Kind::folder) {
        try {
            files = co_await Helper::listFilePathsRecursive(flow.root, target.path);
        } catch (...) {
            log(QStringLiteral("ProjectExplorerMenuHelper._deleteTarget: ") + errorText(std::current_exception()));
            // Nothing has been removed yet, so stopping here leaves the folder as it was.
            co_return;
        }
    } else {
        files = QStringList{target.path};
    }
    const bool deleted = co_await Helper::deletePath(flow.root, target.path);
    if (!deleted) {
        // Unsaved edits and tabs stay while the files are still there.
        showMessage(flow, QStringLiteral("Could not delete."));
        co_return;
    }
    _noteSyncPaths(files);
    // Reached only once the deletion has succeeded. Tracked files are dropped from the assistant's
    // list, while tabs are closed for every file, tracked or not.
    for (const QString &file : std::as_const(files)) {
        if (Helper::shouldTrackInAiSession(file) && ORVANE_FILLED(m_services.deleteFileLocal))
            m_services.deleteFileLocal(file);
        if (ORVANE_FILLED(m_services.closeDeletedPath))
            m_services.closeDeletedPath(file);
    }
    // A folder without files still has to vanish from the tree, so its own path stands in for the
    // empty list. This comes after the loop, so the folder is not handled there as a deleted file.
    if (files.isEmpty())
        files = QStringList{target.path};
    _refreshExplorerTree(flow, files);
}

void ProjectExplorerMenuHelper::_copyRelativePath(const Flow &flow, const ProjectExplorerTarget &target)
{
    // The root's stored path is a sentinel of no use outside the explorer, so a dot is copied for
    // it; lib/a.dart is copied as it is.
    const QString text = target.kind == Kind::root ? QStringLiteral(".") : target.path;
    if (ORVANE_FILLED(m_services.setClipboardText))
        m_services.setClipboardText(text);
    showMessage(flow, QStringLiteral("Copied ") + text);
}

QCoro::Task<void> ProjectExplorerMenuHelper::_registerCopiedFile(QString path, QString root)
{
    // Both tests come before the read, so a file that would not be registered is not loaded.
    if (!Helper::shouldTrackInAiSession(path) || !ORVANE_FILLED(m_services.registerNewFileLocal))
        co_return;
    const std::optional<QString> text = co_await Helper::readFile(root, path);
    // A file that could not be read, or that is empty, is left unregistered.
    if (text && !text->isEmpty())
        m_services.registerNewFileLocal(*text, path);
}

// A folder counts through the files in it, so copying an empty one notes no edit. A failing
// listing throws to the caller, and both callers await this inside their try block.
QCoro::Task<void> ProjectExplorerMenuHelper::_noteCreatedPaths(bool isFolder, QString path, QString root)
{
    if (!isFolder) {
        _noteSyncPaths({path});
        co_return;
    }
    const QStringList files = co_await Helper::listFilePathsRecursive(root, path);
    _noteSyncPaths(files);
}

// The paths only decide whether there is anything to report: noteLocalEdits takes no arguments,
// and an empty list stays silent.
void ProjectExplorerMenuHelper::_noteSyncPaths(const QStringList &paths)
{
    if (!paths.isEmpty() && ORVANE_FILLED(m_services.noteLocalEdits))
        m_services.noteLocalEdits();
}

// The tree notice goes out even when the view has gone, because the files did change; only the
// reload belongs to that view. The notice comes first, so the reload runs after the change is
// known.
void ProjectExplorerMenuHelper::_refreshExplorerTree(const Flow &flow, const QStringList &paths)
{
    if (ORVANE_FILLED(m_services.notifyProjectTreeChanged))
        m_services.notifyProjectTreeChanged(paths);
    if (flow.viewShown() && flow.reload)
        flow.reload();
}

} // namespace orvane
