/*
 * Declares a pane that holds the selected version, its files, the selected file and its diff,
 * together with the widgets that show them. The owner supplies a port for the data, a callback for
 * messages and, through setInputs(), the focus and undo settings. The accessors expose the current
 * state for reading, while changes go through the select, undo and focus methods.
 */
#pragma once

#include "app/project/git_workflow_helper.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QStackedLayout;

namespace orvane {

class CloudSyncChangedFilesPane;
class CloudSyncFileDiffPane;
class CloudSyncPanelBox;
class CloudSyncVersionHistoryListPane;
class CloudSyncViewPort;

// The "History" tab of the save dialog: the saved versions, the files the
// selected one changed and their diffs, and the undo of the newest save.
class CloudSyncGitHistoryPane : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        // A changed value asks the version list to take the keyboard focus; the number itself has
        // no other use here.
        int focusEpoch = 0;
        // Has an effect only with two or more versions, see undoEnabled().
        bool canUndo = false;
    };
    using Snack = std::function<void(const std::optional<QString> &message, const std::optional<QString> &success)>;

    CloudSyncGitHistoryPane(CloudSyncViewPort *port, Snack snack, QWidget *parent = nullptr);

    void setInputs(const Inputs &inputs);

    const std::optional<QString> &selectedSha() const { return _selectedSha; }
    const std::optional<QString> &undoingSha() const { return _undoingSha; }
    const QList<CloudPushFileChangeView> &files() const { return _files; }
    const std::optional<QString> &selectedPath() const { return _selectedPath; }
    const std::optional<CloudPushFileDiffResult> &diff() const { return _diff; }
    bool filesLoading() const { return _filesLoading; }
    bool diffLoading() const { return _diffLoading; }
    bool undoRunning() const;
    bool undoEnabled() const;
    // "loading", "empty" or "columns".
    QString contentKind() const;
    CloudSyncVersionHistoryListPane *versionList() const { return m_versions; }
    CloudSyncChangedFilesPane *filesPane() const { return m_files; }
    CloudSyncFileDiffPane *diffPane() const { return m_diffPane; }

    // The coroutines take their arguments by value, since they go on after the caller has
    // returned.
    QCoro::Task<void> _selectPush(CloudPushHistorySummary entry);
    void _selectFile(const CloudPushFileChangeView &fileChange);
    QCoro::Task<void> _undoPush(CloudPushHistorySummary entry);
    void _enterChangedFilesColumnFromHistory();
    void _focusVersionHistoryColumn();

private:
    QList<CloudPushHistorySummary> summaries() const;
    void refreshView();
    void onSourcesChanged();
    QCoro::Task<void> _loadDiff(QString path);
    void selectNewest();

    // Guarded, as the port is not owned and may be destroyed before the pane.
    QPointer<CloudSyncViewPort> m_port;
    Snack m_snack;
    Inputs m_inputs;
    std::optional<QString> _selectedSha;
    // Set only between the confirmation and the end of the undo.
    std::optional<QString> _undoingSha;
    QList<CloudPushFileChangeView> _files;
    std::optional<QString> _selectedPath;
    // Empty while loading or without a file; a failed load fills it with a message.
    std::optional<CloudPushFileDiffResult> _diff;
    bool _filesLoading = false;
    bool _diffLoading = false;
    // Counts up with each read, so that an older answer can be recognised and dropped.
    int _filesRequest = 0;
    int _diffRequest = 0;
    // The joined hashes of the last log seen, used to notice a new log.
    QString m_logKey;

    QStackedLayout *m_stack;
    // The stack shows either this box or m_columns.
    CloudSyncPanelBox *m_placeholderBox;
    QWidget *m_columns;
    CloudSyncPanelBox *m_versionsBox;
    CloudSyncPanelBox *m_filesBox;
    CloudSyncPanelBox *m_diffBox;
    CloudSyncVersionHistoryListPane *m_versions;
    CloudSyncChangedFilesPane *m_files;
    CloudSyncFileDiffPane *m_diffPane;
};

} // namespace orvane
