#pragma once

#include "app/project/project_model.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QHBoxLayout;
class QVBoxLayout;

namespace orvane {

class CloudSyncBranchButton;
class CloudSyncViewPort;
class OrvaneButton;
class OrvaneModalRoute;
class ProjectCloudSyncStorageMeterChipWidget;

enum class CloudSavePanelTab { changes, history, storage };

// What the dialog derives from its sources at every rebuild.
struct CloudSyncDialogDerived {
    bool canInitiate = false;
    std::optional<QString> blockedReason;
    bool aiBlocking = false;
    bool firebaseSetup = false;
    bool hasChanges = false;
    bool busy = false;
    bool canSave = false;
    bool canDiscard = false;
    bool canAct = false;
    bool branchEnabled = false;
    bool savingShown = false;
    int pendingCount = 0;
    qint64 usedBytes = 0;
    ProjectModel storageProject;
};

// The save dialog of a project: its pending changes with diffs, save,
// discard and fetch, the saved versions, the branch menu and the version
// storage. It holds only view state; every operation goes to the version
// history through the port.
class ProjectCloudSyncDialogWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int dialogHeight = 680;
    static constexpr int minDialogWidth = 900;
    static constexpr int maxDialogWidth = 1080;

    ProjectCloudSyncDialogWidget(const ProjectModel &project, CloudSyncViewPort *port = nullptr,
                                 QWidget *parent = nullptr);

    const ProjectModel &project() const { return m_project; }
    CloudSyncDialogDerived derived() const;
    CloudSavePanelTab tab() const { return _tab; }
    int paneEpoch() const { return _paneEpoch; }
    bool isSaving() const { return _saving; }
    bool isDiscarding() const { return _discarding; }
    // The pop rule: no close while a discard of all changes runs.
    bool allowsPop() const { return !_discarding; }

    OrvaneButton *saveButton() const { return m_save; }
    OrvaneButton *discardButton() const { return m_discard; }
    OrvaneButton *fetchButton() const { return m_fetch; }
    OrvaneButton *closeButton() const { return m_close; }
    CloudSyncBranchButton *branchButton() const { return m_branch; }
    QWidget *tabChip(CloudSavePanelTab tab) const;
    QString tabChipLabel(CloudSavePanelTab tab) const;
    ProjectCloudSyncStorageMeterChipWidget *meterChip() const { return m_meter; }
    QWidget *pane() const { return m_pane; }
    QLabel *aiBanner() const { return m_aiBanner; }
    QLabel *firebaseBanner() const { return m_firebaseBanner; }

    void selectTab(CloudSavePanelTab tab);
    void requestClose();

    QCoro::Task<void> _saveProject();
    QCoro::Task<void> _discardChanges();
    QCoro::Task<void> _fetchLatest();
    // Branch actions of the header's branch menu.
    QCoro::Task<void> _onBranchMenuResult(int kind, QString branch);
    QCoro::Task<void> _changeBranch(QString branch);
    QCoro::Task<void> _combineBranch(QString branch);
    QCoro::Task<void> _createBranch();
    QCoro::Task<void> _deleteBranch(QString branch);
    void _snack(const std::optional<QString> &message, const std::optional<QString> &success = std::nullopt);

Q_SIGNALS:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    void rebuild();
    void rebuildTabRow(const CloudSyncDialogDerived &derived);
    void rebuildPane(const CloudSyncDialogDerived &derived, bool tabChanged);
    QString currentBranch() const;
    bool _hasUnsavedWork() const;
    QCoro::Task<bool> _askCarryChanges(QString current, QString target);
    QCoro::Task<void> openAfterFirstFrame();

    ProjectModel m_project;
    QPointer<CloudSyncViewPort> m_port;
    CloudSavePanelTab _tab = CloudSavePanelTab::changes;
    bool _saving = false;
    bool _discarding = false;
    int _paneEpoch = 0;
    bool m_opened = false;

    QLabel *m_name = nullptr;
    CloudSyncBranchButton *m_branch = nullptr;
    OrvaneButton *m_fetch = nullptr;
    OrvaneButton *m_discard = nullptr;
    OrvaneButton *m_save = nullptr;
    OrvaneButton *m_close = nullptr;
    QWidget *m_tabRow = nullptr;
    QHBoxLayout *m_tabRowLayout = nullptr;
    QList<QWidget *> m_tabChips;
    ProjectCloudSyncStorageMeterChipWidget *m_meter = nullptr;
    QLabel *m_aiBanner = nullptr;
    QLabel *m_firebaseBanner = nullptr;
    QVBoxLayout *m_paneHolder = nullptr;
    QWidget *m_pane = nullptr;
    CloudSavePanelTab m_paneTab = CloudSavePanelTab::changes;
};

// The route's content: a full-area layer whose tap closes the dialog, with
// the dialog centred on it.
class CloudSaveDialogHost : public QWidget {
    Q_OBJECT
public:
    CloudSaveDialogHost(OrvaneModalRoute *route, const ProjectModel &project, CloudSyncViewPort *port,
                        QWidget *parent = nullptr);
    ProjectCloudSyncDialogWidget *dialog() const { return m_dialog; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<OrvaneModalRoute> m_route;
    ProjectCloudSyncDialogWidget *m_dialog;
};

// Opens the save dialog over the window of `context`; completes when it closes.
QCoro::Task<void> showProjectCloudSyncDialog(QWidget *context, ProjectModel project,
                                             CloudSyncViewPort *port = nullptr);

} // namespace orvane
