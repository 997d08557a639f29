/*
 * Shows a project's pending files beside the diff of the selected one, or a placeholder when
 * nothing is pending. Each changed signal from the port rebuilds the merged list, settles the
 * selection and redraws through refreshView, which reads the inputs, the port and the selection,
 * diff and discard fields. Selecting a file spawns a coroutine that fetches its diff; discarding
 * one asks first and hides the file while the port works. Both coroutines can outlive the pane, so
 * after a wait they go through a guarded pointer.
 */
#include "app/project/version/cloud_sync_pending_changes_pane.h"

#include "app/core/after_frame.h"
#include "app/core/spawn.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_disk_sync_helper.h"
#include "app/project/version/cloud_sync_changed_files_pane.h"
#include "app/project/version/cloud_sync_dialog_questions.h"
#include "app/project/version/cloud_sync_file_diff_pane.h"
#include "app/project/version/cloud_sync_pane_labels.h"
#include "app/project/version/cloud_sync_panel_box.h"
#include "app/project/version/cloud_sync_view_port.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvane {

namespace {

// Paths serve as map keys and are compared as plain strings, so src\a.txt and src/a.txt both have
// to become src/a.txt.
QString pendingPosixPath(const QString &path)
{
    QString posix = path;
    posix.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return posix;
}

} // namespace

CloudSyncPendingChangesPane::CloudSyncPendingChangesPane(CloudSyncViewPort *port, Snack snack, QWidget *parent)
    : QWidget(parent), m_port(port), m_snack(std::move(snack))
{
    setObjectName(QStringLiteral("pendingChangesPane"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // The unnamed widget gives refreshView and contentKind a child whose name they can read before
    // a message is set; contentKind counts it as "empty".
    m_placeholderBox = new CloudSyncPanelBox(QStringLiteral("Changes"), std::nullopt, new QWidget);
    m_placeholderBox->setObjectName(QStringLiteral("changesPlaceholderBox"));
    m_stack->addWidget(m_placeholderBox);

    m_lists = new QWidget;
    auto *row = new QHBoxLayout(m_lists);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_files = new CloudSyncChangedFilesPane;
    m_filesBox = new CloudSyncPanelBox(cloudSyncChangedFilesPanelTitle(0), std::nullopt, m_files);
    m_filesBox->setObjectName(QStringLiteral("changedFilesBox"));
    m_diffPane = new CloudSyncFileDiffPane(port);
    m_diffBox = new CloudSyncPanelBox(QStringLiteral("Diff preview"), std::nullopt, m_diffPane);
    m_diffBox->setObjectName(QStringLiteral("diffBox"));
    row->addWidget(m_filesBox, 32);
    row->addWidget(m_diffBox, 54);
    m_stack->addWidget(m_lists);

    // The selection is settled before the redraw, so the view is not left on a path that has
    // dropped out of the list.
    connect(port, &CloudSyncViewPort::changed, this, [this] {
        _ensureSelection(mergedChanges());
        refreshView();
    });
    QPointer<CloudSyncPendingChangesPane> self(this);
    afterFrame(this, [self] {
        if (self)
            self->_ensureSelection(self->mergedChanges());
    });
}

void CloudSyncPendingChangesPane::setInputs(const Inputs &inputs)
{
    m_inputs = inputs;
    refreshView();
}

// Nothing is cached: each call asks the port again. Without a port, or while everything is being
// discarded, the list is empty.
QList<CloudPushFileChangeView> CloudSyncPendingChangesPane::mergedChanges() const
{
    if (!m_port || m_inputs.discardingAll)
        return {};
    QMap<QString, CloudPushFileChangeView> indexed;
    for (CloudPushFileChangeView view : m_port->changeViews()) {
        view.path = pendingPosixPath(view.path);
        // Two views whose paths differ just in their separators share a key here, and the later
        // one wins.
        indexed.insert(view.path, view);
    }
    QPointer<CloudSyncViewPort> port = m_port;
    const QStringList paths = ProjectDiskSyncHelper::userVisiblePendingPaths(
        indexed.keys(), m_port->projectRoot(), m_port->unsavedPaths(),
        [port](const QString &root, const QString &path) { return port && port->fileExists(root, path); });
    const QString discarding = _discardingPath ? pendingPosixPath(*_discardingPath) : QString();
    QList<CloudPushFileChangeView> list;
    for (const QString &path : paths) {
        if (!discarding.isEmpty() && pendingPosixPath(path) == discarding)
            continue;
        // A path with no entry in the map, such as a file that has nothing but unsaved editor
        // text, is listed as modified.
        list.append(indexed.value(path, CloudPushFileChangeView{path, CloudPushFileChangeKind::modified}));
    }
    return list;
}

QString CloudSyncPendingChangesPane::contentKind() const
{
    if (m_stack->currentWidget() == m_lists)
        return QStringLiteral("lists");
    return m_placeholderBox->child()->objectName() == QLatin1String("changesLoading") ? QStringLiteral("loading")
                                                                                       : QStringLiteral("empty");
}

void CloudSyncPendingChangesPane::refreshView()
{
    const QList<CloudPushFileChangeView> list = mergedChanges();
    const bool singleDiscard = _discardingPath && !_discardingPath->isEmpty();
    if (list.isEmpty()) {
        // During a discard the list may be empty because files were hidden from it, so a refresh
        // at that time shows the message and not the busy mark.
        const bool loading = m_port && m_port->isRefreshing() && !m_inputs.discardingAll && !singleDiscard;
        const QString wanted = loading ? QStringLiteral("changesLoading") : QStringLiteral("changesMessage");
        // The child's object name records which placeholder is in place, so repeated refreshes
        // leave a running busy mark alone.
        if (m_placeholderBox->child()->objectName() != wanted)
            m_placeholderBox->setChild(loading ? cloudSyncCentredBusy("changesLoading")
                                               : cloudSyncCentredText(QStringLiteral("No local changes"), "changesMessage"));
        m_stack->setCurrentWidget(m_placeholderBox);
        return;
    }
    m_stack->setCurrentWidget(m_lists);
    m_filesBox->setTitle(cloudSyncChangedFilesPanelTitle(int(list.size())));
    CloudSyncChangedFilesPane::Callbacks callbacks;
    QPointer<CloudSyncPendingChangesPane> self(this);
    callbacks.onSelect = [self](const CloudPushFileChangeView &change) {
        if (self)
            self->_selectFile(change);
    };
    if (m_inputs.canDiscard) {
        callbacks.onDiscard = [self](const CloudPushFileChangeView &change) {
            if (self)
                spawn(self->_discardFile(change), QStringLiteral("CloudSyncPendingChangesPane._discardFile"));
        };
    }
    m_files->setCallbacks(callbacks);
    CloudSyncChangedFilesPane::Inputs files;
    files.changes = list;
    files.selectedPath = _selectedPath;
    files.discardingPath = _discardingPath;
    files.autofocus = true;
    files.focusRequest = m_inputs.focusEpoch;
    m_files->setInputs(files);

    const CloudSyncDiffPanelLabels labels = cloudSyncDiffPanelLabels(_selectedPath);
    m_diffBox->setTitle(labels.title);
    m_diffBox->setSubtitle(labels.subtitle);
    m_diffPane->setInputs({_diffLoading, _diff, _selectedPath, m_port ? m_port->projectRoot() : std::nullopt});
}

// Keeps the selected file while it is listed, otherwise takes the first entry. With a.txt and
// c.txt listed and b.txt selected, nothing matches and a.txt is chosen. An empty list clears the
// selection, and redraws if there was something to clear.
void CloudSyncPendingChangesPane::_ensureSelection(const QList<CloudPushFileChangeView> &list)
{
    if (list.isEmpty()) {
        if (_selectedPath || _diff) {
            _selectedPath.reset();
            _diff.reset();
            _diffLoading = false;
            refreshView();
        }
        return;
    }
    CloudPushFileChangeView chosen = list.first();
    for (const CloudPushFileChangeView &view : list) {
        if (_selectedPath && view.path == *_selectedPath) {
            chosen = view;
            break;
        }
    }
    if (!_selectedPath || chosen.path != *_selectedPath || !_diff)
        _selectFile(chosen);
}

void CloudSyncPendingChangesPane::_selectFile(const CloudPushFileChangeView &fileChange)
{
    if (_selectedPath && fileChange.path == *_selectedPath && _diff)
        return;
    // A diff of this file already on its way is the one to wait for.
    if (_selectedPath && fileChange.path == *_selectedPath && _diffLoading)
        return;
    // Set before the load starts, because _loadDiff compares its own path with this one when the
    // answer arrives.
    _selectedPath = fileChange.path;
    spawn(_loadDiff(fileChange), QStringLiteral("CloudSyncPendingChangesPane._loadDiff"));
}

// The change is taken by value, since the coroutine can outlive the list entry it was called with.
QCoro::Task<void> CloudSyncPendingChangesPane::_loadDiff(CloudPushFileChangeView change)
{
    QPointer<CloudSyncPendingChangesPane> self(this);
    // If a.txt loads as request 1 and b.txt then as request 2, the late answer for a.txt finds the
    // counter at 2 and is dropped.
    const int request = ++_diffRequest;
    _diffLoading = true;
    _diff.reset();
    refreshView();
    if (!m_port)
        co_return;
    // Edited text is looked up under the editor's relative path first, then under the path as
    // listed. If neither has any, the diff is asked for with no editor text.
    std::optional<QString> editorText = m_port->editedContentForPath(m_port->resolveEditorRelativePath(change.path));
    if (!editorText)
        editorText = m_port->editedContentForPath(change.path);
    CloudSyncViewPort *port = m_port;
    CloudPushFileDiffResult result;
    try {
        QCoro::Task<CloudPushFileDiffResult> diff = port->diffForPath(change.path, editorText);
        result = co_await std::move(diff);
    } catch (...) {
        // A failure becomes a result with a message, so the loading state still ends below.
        result.path = change.path;
        result.kind = change.kind;
        result.message = CloudWorkspaceHelper::friendlyGatewayError(std::current_exception());
    }
    // The pane is tested first because the other checks read its members. The path check also
    // covers a list that ran empty, which clears the selection without taking a new request
    // number.
    if (!self || request != self->_diffRequest || self->_selectedPath != change.path)
        co_return;
    self->_diff = result;
    self->_diffLoading = false;
    self->refreshView();
}

QCoro::Task<void> CloudSyncPendingChangesPane::_discardFile(CloudPushFileChangeView change)
{
    if (!m_inputs.canDiscard || (_discardingPath && !_discardingPath->isEmpty()) || !m_port)
        co_return;
    QPointer<CloudSyncPendingChangesPane> self(this);
    // For src/main.txt the last slash is at 3, so the name starts at 4: main.txt. Without a slash,
    // -1 + 1 gives 0 and the whole path is used.
    const QString name = change.path.mid(change.path.lastIndexOf(QLatin1Char('/')) + 1);
    QCoro::Task<bool> asking = CloudSyncDialogQuestions::installed().confirm(
        this, QStringLiteral("Discard changes to ") + name + QStringLiteral("?"),
        QStringLiteral("This restores the last saved version of this file. Edits you have not saved as a version "
                       "will be lost."),
        QStringLiteral("Discard file"), true);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self || !self->m_port)
        co_return;
    // From here on mergedChanges leaves the file out, so it disappears before the port has
    // finished.
    self->_discardingPath = change.path;
    self->refreshView();
    CloudSyncViewPort *port = self->m_port;
    QCoro::Task<std::optional<QString>> discard = port->discardFile(change.path);
    const std::optional<QString> answer = co_await std::move(discard);
    if (!self)
        co_return;
    // Cleared before mergedChanges runs, or a file that is still pending after a failed discard
    // would stay hidden.
    self->_discardingPath.reset();
    self->_ensureSelection(self->mergedChanges());
    self->refreshView();
    if (self->m_snack)
        self->m_snack(answer, QStringLiteral("Discarded changes to ") + name);
}

} // namespace orvane
