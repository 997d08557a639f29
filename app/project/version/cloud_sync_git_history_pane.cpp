/*
 * Shows the saved versions, the files of the selected one and the diff of the selected file in
 * three columns, or a single placeholder box while there are no versions. Picking a version reads
 * its files, a non-empty answer picks the first file, and that loads its diff. Each stage keeps
 * its state in the members and calls refreshView(), which pushes the whole state into the child
 * panes. The reads are coroutines, so after waiting they check that the pane still exists and that
 * their request is still the current one. A running undo turns away new version picks.
 */
#include "app/project/version/cloud_sync_git_history_pane.h"

#include "app/core/after_frame.h"
#include "app/core/spawn.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/project/version/cloud_sync_changed_files_pane.h"
#include "app/project/version/cloud_sync_dialog_questions.h"
#include "app/project/version/cloud_sync_file_diff_pane.h"
#include "app/project/version/cloud_sync_pane_labels.h"
#include "app/project/version/cloud_sync_panel_box.h"
#include "app/project/version/cloud_sync_version_history_list_pane.h"
#include "app/project/version/cloud_sync_view_port.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvane {

namespace {

// Joins the hashes in log order, so "a1" and "b2" give "a1|b2". A new, removed or reordered entry
// changes the key, while other edits to an entry do not.
QString historyLogKey(const QList<GitLogEntry> &log)
{
    QStringList shas;
    for (const GitLogEntry &entry : log)
        shas.append(entry.sha);
    return shas.join(QLatin1Char('|'));
}

} // namespace

// `port` must not be null here, because its log is read and its signal connected at once. Later it
// may go away, which is why the other methods test m_port first.
CloudSyncGitHistoryPane::CloudSyncGitHistoryPane(CloudSyncViewPort *port, Snack snack, QWidget *parent)
    : QWidget(parent), m_port(port), m_snack(std::move(snack))
{
    setObjectName(QStringLiteral("gitHistoryPane"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_placeholderBox = new CloudSyncPanelBox(QStringLiteral("Version history"), std::nullopt, new QWidget);
    m_stack->addWidget(m_placeholderBox);

    m_columns = new QWidget;
    auto *row = new QHBoxLayout(m_columns);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The callbacks and the coroutines they start can outlive the pane, so they hold a guarded
    // pointer instead of a bare `this`.
    QPointer<CloudSyncGitHistoryPane> self(this);
    CloudSyncVersionHistoryListPane::Callbacks callbacks;
    callbacks.onSelect = [self](const CloudPushHistorySummary &entry) {
        if (self)
            spawn(self->_selectPush(entry), QStringLiteral("CloudSyncGitHistoryPane._selectPush"));
    };
    callbacks.onUndo = [self](const CloudPushHistorySummary &entry) {
        if (self)
            spawn(self->_undoPush(entry), QStringLiteral("CloudSyncGitHistoryPane._undoPush"));
    };
    callbacks.onEnterFiles = [self] {
        if (self)
            self->_enterChangedFilesColumnFromHistory();
    };
    m_versions = new CloudSyncVersionHistoryListPane(callbacks);
    m_versionsBox = new CloudSyncPanelBox(QStringLiteral("Version history"), std::nullopt, m_versions);
    m_files = new CloudSyncChangedFilesPane;
    CloudSyncChangedFilesPane::Callbacks fileCallbacks;
    fileCallbacks.onSelect = [self](const CloudPushFileChangeView &change) {
        if (self)
            self->_selectFile(change);
    };
    fileCallbacks.onFocusHistory = [self] {
        if (self)
            self->_focusVersionHistoryColumn();
    };
    m_files->setCallbacks(fileCallbacks);
    m_filesBox = new CloudSyncPanelBox(cloudSyncChangedFilesPanelTitle(0), std::nullopt, m_files);
    m_diffPane = new CloudSyncFileDiffPane(port);
    m_diffBox = new CloudSyncPanelBox(QStringLiteral("Diff preview"), std::nullopt, m_diffPane);
    row->addWidget(m_versionsBox, 24);
    row->addWidget(m_filesBox, 24);
    row->addWidget(m_diffBox, 38);
    m_stack->addWidget(m_columns);

    // The starting log is recorded so that the first change signal counts as a new log only when
    // the hashes really differ.
    m_logKey = historyLogKey(port->log());
    connect(port, &CloudSyncViewPort::changed, this, [this] { onSourcesChanged(); });
    // If versions are already there, the newest is selected once the frame is done. If they arrive
    // later, the log change seen in onSourcesChanged() makes the first selection.
    afterFrame(this, [self] {
        if (self && !self->summaries().isEmpty())
            self->selectNewest();
    });
    refreshView();
}

QList<CloudPushHistorySummary> CloudSyncGitHistoryPane::summaries() const
{
    return m_port ? m_port->historySummaries(m_port->userId()) : QList<CloudPushHistorySummary>();
}

// True for an undo started by this pane, and also for one the port reports through its busy label:
// "Undoing" is lowercased and contains "undo".
bool CloudSyncGitHistoryPane::undoRunning() const
{
    if (_undoingSha)
        return true;
    return m_port && m_port->isBusy() && m_port->busyLabel().value_or(QString()).toLower().contains(QLatin1String("undo"));
}

// With a single version this is false even when canUndo is set, as there is no earlier save to
// return to. A running undo keeps it true whatever canUndo says.
bool CloudSyncGitHistoryPane::undoEnabled() const
{
    return summaries().size() >= 2 && (undoRunning() || m_inputs.canUndo);
}

void CloudSyncGitHistoryPane::setInputs(const Inputs &inputs)
{
    m_inputs = inputs;
    refreshView();
}

// Tells the two placeholders apart by the object name that refreshView() gave them, so those names
// must stay in step with the ones used there.
QString CloudSyncGitHistoryPane::contentKind() const
{
    if (m_stack->currentWidget() == m_columns)
        return QStringLiteral("columns");
    return m_placeholderBox->child()->objectName() == QLatin1String("historyLoading") ? QStringLiteral("loading")
                                                                                       : QStringLiteral("empty");
}

// Runs on every port change, but the selection is touched only when the log key differs. The view
// is refreshed either way, since the busy state or the user may have changed.
void CloudSyncGitHistoryPane::onSourcesChanged()
{
    if (!m_port)
        return;
    const QString key = historyLogKey(m_port->log());
    if (key != m_logKey) {
        m_logKey = key;
        // During an undo the selection is left alone, because _undoPush() picks the next version
        // itself when it ends.
        if (!_undoingSha && !summaries().isEmpty()) {
            QPointer<CloudSyncGitHistoryPane> self(this);
            afterFrame(this, [self] {
                if (!self)
                    return;
                // The rows are read again after the frame, as they may have changed since the
                // signal. A selected version that is still listed stays selected; otherwise the
                // newest takes over.
                const QList<CloudPushHistorySummary> rows = self->summaries();
                if (rows.isEmpty())
                    return;
                bool listed = false;
                for (const CloudPushHistorySummary &row : rows)
                    listed = listed || (self->_selectedSha && row.sha == *self->_selectedSha);
                if (!self->_selectedSha || !listed)
                    self->selectNewest();
            });
        }
    }
    refreshView();
}

void CloudSyncGitHistoryPane::selectNewest()
{
    const QList<CloudPushHistorySummary> rows = summaries();
    if (rows.isEmpty())
        return;
    spawn(_selectPush(rows.first()), QStringLiteral("CloudSyncGitHistoryPane._selectPush"));
}

void CloudSyncGitHistoryPane::refreshView()
{
    const QList<CloudPushHistorySummary> rows = summaries();
    // The whole pane ignores the mouse while an undo runs, and accepts it again at the first
    // refresh after the undo.
    setAttribute(Qt::WA_TransparentForMouseEvents, undoRunning());
    if (rows.isEmpty()) {
        const bool loading = m_port && m_port->isRefreshing();
        const QString wanted = loading ? QStringLiteral("historyLoading") : QStringLiteral("historyMessage");
        // The placeholder is rebuilt only when its kind changes, so repeated refreshes while
        // loading keep the same busy mark instead of replacing it.
        if (m_placeholderBox->child()->objectName() != wanted)
            m_placeholderBox->setChild(loading ? cloudSyncCentredBusy("historyLoading")
                                               : cloudSyncCentredText(QStringLiteral("No version history yet"),
                                                                      "historyMessage"));
        m_stack->setCurrentWidget(m_placeholderBox);
        return;
    }
    m_stack->setCurrentWidget(m_columns);
    m_versionsBox->setSubtitle(QString::number(rows.size()) + QStringLiteral(" save")
                               + (rows.size() == 1 ? QString() : QStringLiteral("s")));
    CloudSyncVersionHistoryListPane::Inputs versions;
    versions.versions = rows;
    // The rows are taken as newest first; selectNewest() relies on the same order.
    versions.latestSha = rows.first().sha;
    versions.selectedSha = _selectedSha;
    versions.undoingSha = _undoingSha;
    versions.undoEnabled = undoEnabled();
    versions.currentUserId = m_port ? m_port->userId() : std::nullopt;
    versions.autofocus = true;
    versions.focusRequest = m_inputs.focusEpoch;
    m_versions->setInputs(versions);

    m_filesBox->setTitle(cloudSyncChangedFilesPanelTitle(int(_files.size())));
    CloudSyncChangedFilesPane::Inputs files;
    files.isLoading = _filesLoading;
    files.changes = _files;
    files.selectedPath = _selectedPath;
    m_files->setInputs(files);

    const CloudSyncDiffPanelLabels labels = cloudSyncDiffPanelLabels(_selectedPath);
    m_diffBox->setTitle(labels.title);
    m_diffBox->setSubtitle(labels.subtitle);
    // The values are matched by position, so they must follow the field order of
    // CloudSyncFileDiffPane::Inputs.
    m_diffPane->setInputs({_diffLoading, _diff, _selectedPath, m_port ? m_port->projectRoot() : std::nullopt});
}

// `entry` is taken by value because the coroutine still needs it after the wait, when the caller's
// object may be gone.
QCoro::Task<void> CloudSyncGitHistoryPane::_selectPush(CloudPushHistorySummary entry)
{
    if (_undoingSha)
        co_return;
    // Picking the selected version again does nothing once its files are there. With an empty list
    // it reads again, which also allows a retry after a failed read.
    if (_selectedSha == entry.sha && !_files.isEmpty())
        co_return;
    if (!m_port)
        co_return;
    QPointer<CloudSyncGitHistoryPane> self(this);
    // Each pick takes a new number. If version A gets 1 and version B gets 2, the late answer for
    // A finds 2 and is dropped.
    const int request = ++_filesRequest;
    _selectedSha = entry.sha;
    _filesLoading = true;
    // The old files and diff are cleared before the wait, so they never appear under the newly
    // selected version.
    _files.clear();
    _selectedPath.reset();
    _diff.reset();
    _diffLoading = false;
    refreshView();
    CloudSyncViewPort *port = m_port;
    QList<CloudPushFileChangeView> reply;
    std::optional<QString> failure;
    try {
        QCoro::Task<QList<CloudPushFileChangeView>> reading = port->changesForCommit(entry.sha);
        reply = co_await std::move(reading);
    } catch (...) {
        failure = CloudWorkspaceHelper::friendlyGatewayError(std::current_exception());
    }
    // `self` is tested first, because the members cannot be touched once the pane is gone. The
    // hash test also drops an answer whose selection was cleared without a new request, as
    // _undoPush() does when no versions remain.
    if (!self || request != self->_filesRequest || self->_selectedSha != entry.sha)
        co_return;
    // A failed read ends the spinner with an empty list and says why.
    self->_files = reply;
    self->_filesLoading = false;
    self->refreshView();
    if (failure) {
        if (self->m_snack)
            self->m_snack(failure, std::nullopt);
        co_return;
    }
    if (!reply.isEmpty())
        self->_selectFile(reply.first());
}

void CloudSyncGitHistoryPane::_selectFile(const CloudPushFileChangeView &fileChange)
{
    // A path whose diff is not there yet is loaded again; the request number makes the newer load
    // win.
    if (_selectedPath == fileChange.path && _diff)
        return;
    _selectedPath = fileChange.path;
    spawn(_loadDiff(fileChange.path), QStringLiteral("CloudSyncGitHistoryPane._loadDiff"));
}

// Loads the diff of `path` in the selected version. The hash is copied before the wait, so the
// call does not depend on later changes to the selection.
QCoro::Task<void> CloudSyncGitHistoryPane::_loadDiff(QString path)
{
    if (!_selectedSha || !m_port)
        co_return;
    QPointer<CloudSyncGitHistoryPane> self(this);
    const int request = ++_diffRequest;
    const QString sha = *_selectedSha;
    _diffLoading = true;
    _diff.reset();
    refreshView();
    CloudSyncViewPort *port = m_port;
    CloudPushFileDiffResult result;
    try {
        QCoro::Task<CloudPushFileDiffResult> diff = port->diffForCommitPath(path, sha);
        result = co_await std::move(diff);
    } catch (...) {
        // A failure becomes an ordinary result with a message, so the error reaches the diff pane
        // the same way as a diff and no snack is shown.
        result.path = path;
        result.message = CloudWorkspaceHelper::friendlyGatewayError(std::current_exception());
    }
    // The path test is needed besides the number: _focusVersionHistoryColumn() clears the path
    // without starting a new request, and the late diff must not come back.
    if (!self || request != self->_diffRequest || self->_selectedPath != path)
        co_return;
    self->_diff = result;
    self->_diffLoading = false;
    self->refreshView();
}

void CloudSyncGitHistoryPane::_enterChangedFilesColumnFromHistory()
{
    m_files->setFocus(Qt::OtherFocusReason);
    // Only an empty selection is filled, so a file chosen earlier stays selected when the focus
    // moves here.
    if (!_selectedPath && !_files.isEmpty())
        _selectFile(_files.first());
}

void CloudSyncGitHistoryPane::_focusVersionHistoryColumn()
{
    if (_selectedPath) {
        // Going back to the versions drops the file and its diff, so the next move into the file
        // column starts again at the first file.
        _selectedPath.reset();
        _diff.reset();
        _diffLoading = false;
        refreshView();
    }
    m_versions->setFocus(Qt::OtherFocusReason);
}

// Asks for confirmation, runs the undo through the port, then selects the newest remaining
// version. Until the user confirms, no state has changed, so cancelling leaves the pane as it was.
QCoro::Task<void> CloudSyncGitHistoryPane::_undoPush(CloudPushHistorySummary entry)
{
    if (_undoingSha || !m_port)
        co_return;
    const QList<GitLogEntry> log = m_port->log();
    // Only the newest log entry can be undone, and only when another one lies below it. Any other
    // entry ends here without a message.
    if (log.isEmpty() || log.first().sha != entry.sha || log.size() < 2)
        co_return;
    QPointer<CloudSyncGitHistoryPane> self(this);
    QCoro::Task<bool> asking = CloudSyncDialogQuestions::installed().confirm(
        this, QStringLiteral("Undo this save?"),
        QStringLiteral("This will undo the save from ") + formatProjectCloudLastSynced(entry.date)
            + QStringLiteral(" and restore project files to how they were before it."),
        QStringLiteral("Undo save"), true);
    const bool confirmed = co_await std::move(asking);
    // The dialog may stay open for a long time, so both the pane and the port are tested again
    // before they are used.
    if (!confirmed || !self || !self->m_port)
        co_return;
    self->_undoingSha = entry.sha;
    self->refreshView();
    CloudSyncViewPort *port = self->m_port;
    QCoro::Task<std::optional<QString>> undo = port->undoLatestSave(entry.sha);
    const std::optional<QString> answer = co_await std::move(undo);
    if (!self)
        co_return;
    // This must be cleared before selectNewest(), because _selectPush() returns at once while an
    // undo is marked as running.
    self->_undoingSha.reset();
    // A returned text means that the undo failed and is shown as the error; no value means
    // success.
    if (answer) {
        self->refreshView();
        if (self->m_snack)
            self->m_snack(answer, std::nullopt);
        co_return;
    }
    const QList<CloudPushHistorySummary> rows = self->summaries();
    if (rows.isEmpty()) {
        self->_selectedSha.reset();
        self->_files.clear();
        self->_selectedPath.reset();
        self->_diff.reset();
        self->refreshView();
    } else {
        self->selectNewest();
    }
    if (self->m_snack)
        self->m_snack(std::nullopt, QStringLiteral("Save undone"));
}

} // namespace orvane
