/*
 * Shows the project's files as a flat list and turns clicks, keys and in-place renames into calls
 * on the session or on the owner's callbacks. Session changes arrive in followSession(), which
 * passes the expanded folders and the active file to the model; when the model publishes new rows,
 * a waiting scroll is retried and the rename editor is moved. A left press only remembers its row,
 * the release tells a tap from a double tap, and handleRowTap() does the work for mouse and
 * keyboard alike. finishRename() can run an owner's callback, so code that continues after it
 * checks a QPointer first.
 */
#include "app/ide/explorer/project_explorer_tree_pane.h"

#include "app/core/after_frame.h"
#include "app/core/clock.h"
#include "app/ide/explorer/ide_explorer_tap_helper.h"
#include "app/ide/explorer/project_explorer_row_delegate.h"
#include "app/ide/explorer/project_explorer_tree_model.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_inline_rename_field.h"

#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

namespace orvane {

ProjectExplorerTreePane::ProjectExplorerTreePane(ControllerIdeSession &session, ProjectExplorerTreeCallbacks callbacks,
                                                 QWidget *parent)
    : QListView(parent), m_session(session), m_callbacks(std::move(callbacks)),
      m_model(new ProjectExplorerTreeModel(this))
{
    setFrameShape(QFrame::NoFrame);
    // revealRow() and updateGeometries() place a row at row * kRowHeight, which holds only while
    // all rows share that height and the spacing stays 0.
    setUniformItemSizes(true);
    setSpacing(0);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Makes the scroll bar count pixels, the unit that revealRow() and updateGeometries() work in.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    viewport()->setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setItemDelegate(new ProjectExplorerRowDelegate(this));
    OrvaneFocusRing::track();
    setModel(m_model);

    QSet<QString> expanded = m_session.expandedExplorerFolders();
    m_model->setExpandedPaths(expanded);
    m_model->mergeExpandedAncestors(m_session.activeFilePath());
    m_model->setSelectedPath(m_session.activeFilePath());
    // The value followSession() compares against. Left empty, it would make the first session
    // change look like a new selection whenever a file is already open.
    m_sessionSelectedPath = m_session.activeFilePath();
    // New rows may include the file a scroll is waiting for, and may have moved the row being
    // renamed.
    connect(m_model, &ProjectExplorerTreeModel::published, this, [this] {
        if (m_pendingScrollPath)
            AfterFrame::schedule(this, [this] { scrollToPendingFile(); });
        syncRenameEditor();
    });
    m_sessionConnection = connect(&m_session, &ChangeNotifier::changed, this, [this] { followSession(); });
    AfterFrame::schedule(this, [this] { scheduleScrollToSelectedFile(); });
}

ProjectExplorerTreePane::~ProjectExplorerTreePane()
{
    // QObject drops its connections only after this class's members are destroyed, so a change
    // signalled in between would reach followSession() with a dead state.
    disconnect(m_sessionConnection);
}

void ProjectExplorerTreePane::setTree(std::shared_ptr<const ProjectFileNode> tree,
                                      std::shared_ptr<const ProjectExplorerTreeIndex> index)
{
    // Compares pointers, not contents, so the caller must keep handing over the same object while
    // nothing has changed.
    if (tree == m_model->tree())
        return;
    const bool first = !m_model->tree();
    // Done before the new tree is set, so its first listing already has the active file's folders
    // open. The constructor did the same for the first tree and scheduled its scroll.
    if (!first)
        m_model->mergeExpandedAncestors(m_session.activeFilePath());
    m_model->setTree(std::move(tree), std::move(index));
    if (!first)
        scheduleScrollToSelectedFile();
}

void ProjectExplorerTreePane::followSession()
{
    m_model->applyExpandedFolderPathsFromSession(m_session.expandedExplorerFolders());
    const std::optional<QString> selected = m_session.activeFilePath();
    if (selected != m_sessionSelectedPath) {
        m_sessionSelectedPath = selected;
        selectedPathChanged(selected);
    }
}

// A selection made by a tap in this pane does not scroll, as the tapped row is already in view.
// For other selections the row is revealed at once if listed, else the path is left pending.
void ProjectExplorerTreePane::selectedPathChanged(const std::optional<QString> &path)
{
    m_model->setSelectedPath(path);
    if (m_tapSelection) {
        m_tapSelection = false;
        return;
    }
    if (!scrollToSelectedFileIfNeeded())
        scheduleScrollToSelectedFile();
}

void ProjectExplorerTreePane::setRenamePath(const std::optional<QString> &path)
{
    if (path == m_renamePath)
        return;
    m_renamePath = path;
    syncRenameEditor();
}

// Keeps at most one persistent editor open, on the row whose key is m_renamePath. If that row is
// not listed, wanted is -1 and the editor closes, but m_renamePath stays, so the next published
// listing can open it again.
void ProjectExplorerTreePane::syncRenameEditor()
{
    const int wanted = m_renamePath ? m_model->rowForRenameKey(*m_renamePath) : -1;
    if (m_editorRow.isValid() && m_editorRow.row() == wanted)
        return;
    if (m_editorRow.isValid())
        closePersistentEditor(m_editorRow);
    m_editorRow = QPersistentModelIndex();
    if (wanted < 0)
        return;
    m_editorRow = QPersistentModelIndex(m_model->index(wanted));
    openPersistentEditor(m_editorRow);
}

// Null when no rename is on or its row is not listed; callers must allow for both.
OrvaneInlineRenameField *ProjectExplorerTreePane::renameField() const
{
    if (!m_editorRow.isValid())
        return nullptr;
    return qobject_cast<OrvaneInlineRenameField *>(indexWidget(m_editorRow));
}

void ProjectExplorerTreePane::renameSubmitted(int row, const QString &text)
{
    if (row < 0 || row >= m_model->rows().size() || !m_callbacks.commitRename)
        return;
    m_callbacks.commitRename(m_model->targetForRow(row), text);
}

void ProjectExplorerTreePane::renameCancelled()
{
    if (m_callbacks.cancelRename)
        m_callbacks.cancelRename();
}

// With a field open, its commit leads back through renameSubmitted(). With a rename path but no
// field, as when its folder was closed, there is no text to commit and the owner is told to
// cancel.
void ProjectExplorerTreePane::finishRename()
{
    if (OrvaneInlineRenameField *field = renameField()) {
        field->commit();
        return;
    }
    if (m_renamePath && m_callbacks.cancelRename)
        m_callbacks.cancelRename();
}

void ProjectExplorerTreePane::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    const QModelIndex at = indexAt(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        const QPoint global = event->globalPosition().toPoint();
        event->accept();
        if (!at.isValid()) {
            emit emptySpaceContextMenuRequested(global);
            return;
        }
        const QPointer<ProjectExplorerTreePane> self(this);
        // Taken before finishRename(), which may change the rows or destroy the pane; at.row()
        // could then mean another file.
        const ProjectExplorerTarget target = m_model->targetForRow(at.row());
        if (m_renamePath)
            finishRename();
        if (self && m_callbacks.showContextMenu)
            m_callbacks.showContextMenu(target, global);
        return;
    }
    // -1 matches no row, so a press on empty space or with another button cannot become a tap on
    // release.
    m_pressedRow = event->button() == Qt::LeftButton && at.isValid() ? at.row() : -1;
    event->accept();
}

void ProjectExplorerTreePane::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The double click is told by the clock, not by the platform: this is
    // a second press like any other.
    mousePressEvent(event);
}

void ProjectExplorerTreePane::mouseMoveEvent(QMouseEvent *event)
{
    // No drag selection: the rows are not a selection model's.
    event->accept();
    viewport()->update();
}

void ProjectExplorerTreePane::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && !m_renamePath && OrvaneFocusRing::pressesControl(event)) {
        const int row = current.row();
        OrvaneFocusRing::pressOnKey(event, [self = QPointer<ProjectExplorerTreePane>(this), row] {
            // The row is checked again when the action runs, since the list may have become
            // shorter since the key press.
            if (self && row < self->m_model->rows().size())
                self->handleRowTap(row);
        });
        return;
    }
    QListView::keyPressEvent(event);
}

void ProjectExplorerTreePane::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    // The keyboard starts on the selected file, or on the first row.
    if (!currentIndex().isValid() && m_model->rowCount() > 0) {
        int row = 0;
        const auto &rows = m_model->rows();
        for (int i = 0; i < rows.size(); ++i) {
            // The selected path uses forward slashes, so the node's path is brought to that form
            // before comparing.
            if (rows[i].isFile && m_model->selectedPath() == QString(rows[i].node.path).replace(u'\\', u'/'))
                row = i;
        }
        setCurrentIndex(m_model->index(row, 0));
    }
}

// Replaces the range Qt computed, to add the bottom padding. With 20 rows and a 200 px viewport,
// content is 20 * 26 + 12 = 532 and the range ends at 332.
void ProjectExplorerTreePane::updateGeometries()
{
    QListView::updateGeometries();
    const int content = int(m_model->rows().size()) * kRowHeight + kBottomPadding;
    verticalScrollBar()->setRange(0, qMax(0, content - viewport()->height()));
}

void ProjectExplorerTreePane::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex at = indexAt(event->position().toPoint());
    const int pressed = m_pressedRow;
    m_pressedRow = -1;
    // A press that slides to another row before release does nothing.
    if (!at.isValid() || at.row() != pressed)
        return;
    handleExplorerPointerUp(at.row());
}

// The first click of a pair has already acted by the time the second arrives: a double click on a
// folder toggles it once, then starts the rename. Rows at depth 0 never start one, and during a
// rename each click counts as single.
void ProjectExplorerTreePane::handleExplorerPointerUp(int row)
{
    const ProjectExplorerVisibleRow r = m_model->rows()[row];
    const QString key = r.folderKey ? *r.folderKey : r.node.path;
    const qint64 now = Clock::instance().nowMs() * 1000;
    const bool isDouble =
        r.depth > 0 && !m_renamePath && IdeExplorerTapHelper::isDoubleTap(now, key, m_lastTapKey, m_lastTapMicros);
    m_lastTapMicros = now;
    m_lastTapKey = key;
    if (isDouble) {
        if (m_callbacks.startRename)
            m_callbacks.startRename(m_model->targetForRow(row));
        return;
    }
    handleRowTap(row);
}

void ProjectExplorerTreePane::handleRowTap(int row)
{
    // A copy, because finishRename() below can change the rows a reference would point into.
    ProjectExplorerVisibleRow r = m_model->rows()[row];
    if (m_renamePath) {
        // A tap on the row being renamed must not end its own rename.
        if (ProjectExplorerTreeModel::renameKey(r) == *m_renamePath && r.depth > 0)
            return;
        const QPointer<ProjectExplorerTreePane> self(this);
        finishRename();
        if (!self)
            return;
    }
    if (r.isFile) {
        // Clicking the file that is already selected changes no selection:
        // a flag set then would swallow the next outside selection's scroll.
        QString normal = r.node.path;
        normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // Set before the session is called, so it is in place if the change is signalled from
        // within that call.
        m_tapSelection = m_model->selectedPath() != normal;
        m_session.openEditorFile(r.node.path);
        return;
    }
    toggleFolder(r.folderKey.value_or(QString()));
}

void ProjectExplorerTreePane::toggleFolder(const QString &folderKey)
{
    m_model->toggleFolder(folderKey);
    // The session hears of it after this frame's row change, and publishes
    // without notifying: the rows are already right.
    QPointer<ProjectExplorerTreePane> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, folderKey] {
            if (self)
                self->m_session.toggleFolder(folderKey);
        },
        Qt::QueuedConnection);
}

void ProjectExplorerTreePane::scheduleScrollToSelectedFile()
{
    m_pendingScrollPath = m_session.activeFilePath();
    AfterFrame::schedule(this, [this] { scrollToPendingFile(); });
}

// True means nothing is left to do, either because no file is selected or because its row was
// revealed. False means the file has no row yet.
bool ProjectExplorerTreePane::scrollToSelectedFileIfNeeded()
{
    const std::optional<QString> &selected = m_model->selectedPath();
    if (!selected)
        return true;
    const int row = m_model->fileRow(*selected);
    if (row < 0)
        return false;
    revealRow(row);
    return true;
}

void ProjectExplorerTreePane::scrollToPendingFile()
{
    if (!m_pendingScrollPath)
        return;
    const int row = m_model->fileRow(*m_pendingScrollPath);
    // Not listed yet (a folder above it is closed): a later listing may bring it.
    if (row < 0)
        return;
    m_pendingScrollPath.reset();
    revealRow(row);
}

// Pending layout is finished first, so the scroll range covers the newest rows. A row wholly in
// view is left alone; any other goes to the top as far as the range allows. With the range ending
// at 332, row 18 has top 468 and the bar stops at 332.
void ProjectExplorerTreePane::revealRow(int row)
{
    executeDelayedItemsLayout();
    updateGeometries();
    QScrollBar *bar = verticalScrollBar();
    const int top = row * kRowHeight;
    const int offset = bar->value();
    if (top >= offset && top + kRowHeight <= offset + viewport()->height())
        return;
    bar->setValue(qBound(0, top, bar->maximum()));
}

} // namespace orvane
