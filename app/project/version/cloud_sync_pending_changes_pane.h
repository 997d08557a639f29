#pragma once

#include "app/project/git_workflow_helper.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;

namespace orvane {

class CloudSyncChangedFilesPane;
class CloudSyncFileDiffPane;
class CloudSyncPanelBox;
class CloudSyncViewPort;

// The "Changes" tab of the save dialog: the pending files (changes git lists
// plus files with unsaved editor text) and the diff of the selected one,
// with a per-file discard.
class CloudSyncPendingChangesPane : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        bool canDiscard = false;
        bool discardingAll = false;
        int focusEpoch = 0;
    };
    using Snack = std::function<void(const std::optional<QString> &message, const std::optional<QString> &success)>;

    CloudSyncPendingChangesPane(CloudSyncViewPort *port, Snack snack, QWidget *parent = nullptr);

    void setInputs(const Inputs &inputs);
    // The pending list as the pane shows it now.
    QList<CloudPushFileChangeView> mergedChanges() const;

    const std::optional<QString> &selectedPath() const { return _selectedPath; }
    const std::optional<CloudPushFileDiffResult> &diff() const { return _diff; }
    bool diffLoading() const { return _diffLoading; }
    const std::optional<QString> &discardingPath() const { return _discardingPath; }
    CloudSyncChangedFilesPane *filesPane() const { return m_files; }
    CloudSyncFileDiffPane *diffPane() const { return m_diffPane; }
    // "loading", "empty" or "lists".
    QString contentKind() const;

    void _selectFile(const CloudPushFileChangeView &fileChange);
    QCoro::Task<void> _discardFile(CloudPushFileChangeView change);

private:
    void refreshView();
    void _ensureSelection(const QList<CloudPushFileChangeView> &list);
    QCoro::Task<void> _loadDiff(CloudPushFileChangeView change);

    QPointer<CloudSyncViewPort> m_port;
    Snack m_snack;
    Inputs m_inputs;
    std::optional<QString> _selectedPath;
    std::optional<CloudPushFileDiffResult> _diff;
    bool _diffLoading = false;
    std::optional<QString> _discardingPath;
    int _diffRequest = 0;

    QStackedLayout *m_stack;
    CloudSyncPanelBox *m_placeholderBox;
    QWidget *m_lists;
    CloudSyncPanelBox *m_filesBox;
    CloudSyncPanelBox *m_diffBox;
    CloudSyncChangedFilesPane *m_files;
    CloudSyncFileDiffPane *m_diffPane;
};

} // namespace orvane
