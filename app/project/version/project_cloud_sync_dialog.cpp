/*
 * Shows the Save dialog for one project and runs its save, discard, fetch and branch actions
 * through a CloudSyncViewPort. Each change signal from the port leads to rebuild(), which takes
 * one snapshot from derived() and pushes it into the header, the tab row and the current pane.
 * User actions are coroutines that call the port and report the answer through _snack(). Since the
 * dialog can be destroyed while one of them waits, they hold a QPointer and test it after
 * resuming. CloudSaveDialogHost fills the window around the box, centres it and closes on outside
 * presses, and showProjectCloudSyncDialog() puts it on a modal route.
 */
#include "app/project/version/project_cloud_sync_dialog.h"

#include "app/core/after_frame.h"
#include "app/core/spawn.h"
#include "app/platform/project_disk_sync_helper.h"
#include "app/project/dashboard/project_icon_widget.h"
#include "app/project/project_open_access.h"
#include "app/project/version/cloud_sync_branch_menu.h"
#include "app/project/version/cloud_sync_dialog_questions.h"
#include "app/project/version/cloud_sync_git_history_pane.h"
#include "app/project/version/cloud_sync_pending_changes_pane.h"
#include "app/project/version/cloud_sync_view_port.h"
#include "app/project/version/project_cloud_sync_storage_meter_chip_widget.h"
#include "app/project/version/project_cloud_sync_storage_pane_widget.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_option_chip.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/theme_helper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr QRgb kSaveDialogRed = 0xFFEF4444;

// The text colour loses its alpha through name(), and the background is the same colour at a tenth
// of full opacity: 0xFFF7951F gives #f7951f on rgba(247,149,31,0.10). The label is returned
// without a parent, so the caller has to add it to a layout.
QLabel *saveDialogBanner(const QString &glyph, const QString &text, QRgb color, const char *name)
{
    auto *banner = new QLabel(glyph + QStringLiteral("  ") + text);
    banner->setObjectName(QLatin1String(name));
    // Keeps the sentence without the glyph, so it can be read back without cutting up the label's
    // text.
    banner->setProperty("bannerText", text);
    banner->setTextFormat(Qt::PlainText);
    const QColor c = QColor::fromRgba(color);
    banner->setStyleSheet(QStringLiteral("color: %1; background: rgba(%2,%3,%4,0.10); border-radius: 8px; padding: 8px 12px;")
                              .arg(c.name())
                              .arg(c.red())
                              .arg(c.green())
                              .arg(c.blue()));
    return banner;
}

// Red label and glyph while hovered or pressed, dim grey while disabled.
ButtonStyle discardAllButtonStyle()
{
    ButtonStyle style = ThemeHelper::orvaneOutlinedButtonStyle();
    // Copied before foregroundColor is replaced, because the new resolver still asks the theme's
    // one for the ordinary states.
    const StateProperty<QColor> base = style.foregroundColor;
    // Disabled is tested first, so a disabled button stays grey even with the pointer over it. An
    // empty base resolver falls back to the normal text colour.
    style.foregroundColor = [base](WidgetStates states) {
        if (states.testFlag(WidgetState::Disabled))
            return rgba(OrvaneColors::faintText);
        if (hoveredOrPressed(states))
            return QColor::fromRgba(kSaveDialogRed);
        return base ? base(states) : rgba(OrvaneColors::text);
    };
    // Assigned after the override above, so that the icon changes colour together with the label.
    style.iconColor = style.foregroundColor;
    return style;
}

// The pointer is a by-value parameter, so the coroutine frame keeps its own copy and doesn't
// depend on the click handler's closure. Action 0 saves, 1 discards, and any other number fetches;
// the click handlers in the constructor pass 0, 1 and 2.
QCoro::Task<void> saveDialogRunAction(QPointer<ProjectCloudSyncDialogWidget> dialog, int action)
{
    if (!dialog)
        co_return;
    if (action == 0) {
        co_await dialog->_saveProject();
    } else if (action == 1) {
        co_await dialog->_discardChanges();
    } else {
        co_await dialog->_fetchLatest();
    }
}

} // namespace

// Builds the parts that stay for the dialog's whole life: header, banners, and the holders for tab
// row and pane. What depends on state is left to rebuild(). A null port means the application's
// own.
ProjectCloudSyncDialogWidget::ProjectCloudSyncDialogWidget(const ProjectModel &project, CloudSyncViewPort *port,
                                                           QWidget *parent)
    : QWidget(parent), m_project(project), m_port(port ? port : CloudSyncViewPort::app())
{
    setObjectName(QStringLiteral("saveDialog"));
    // The host's resizeEvent() uses the same three constants, so the geometry it asks for agrees
    // with these limits.
    setFixedHeight(dialogHeight);
    setMinimumWidth(minDialogWidth);
    setMaximumWidth(maxDialogWidth);
    setAttribute(Qt::WA_StyledBackground);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);

    // Header.
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *icon = new ProjectIconWidget(project, 28);
    icon->setObjectName(QStringLiteral("projectIcon"));
    header->addWidget(icon);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *title = new QLabel(QStringLiteral("Save"));
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("color: #F2F2F2; font-weight: bold; font-size: 16px;"));
    titles->addWidget(title);
    m_name = new QLabel(project.name);
    m_name->setObjectName(QStringLiteral("projectName"));
    // A project name is free text, and without this QLabel could take a name that contains tags as
    // rich text.
    m_name->setTextFormat(Qt::PlainText);
    // Ignored makes the layout disregard the width of the name, so a long one is cut off and
    // doesn't push the buttons out of the header.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_name->setStyleSheet(QStringLiteral("color: rgba(213,210,208,0.8); font-size: 12px;"));
    titles->addWidget(m_name);
    header->addLayout(titles, 1);

    // Copied into the callbacks below, which may run or be kept by other widgets after the dialog
    // has gone.
    QPointer<ProjectCloudSyncDialogWidget> self(this);
    m_branch = new CloudSyncBranchButton(QStringLiteral("main"), {}, false, [self](SaveBranchMenuResult result) {
        if (self)
            spawn(self->_onBranchMenuResult(int(result.kind), result.branch),
                  QStringLiteral("ProjectCloudSyncDialogWidget._onBranchMenuResult"));
    });
    header->addWidget(m_branch);

    m_fetch = new OrvaneButton(QStringLiteral("Fetch"), ThemeHelper::orvaneOutlinedButtonStyle());
    m_fetch->setObjectName(QStringLiteral("fetchButton"));
    m_fetch->setIconName(QStringLiteral("sync"));
    header->addWidget(m_fetch);
    m_discard = new OrvaneButton(QStringLiteral("Discard all"), discardAllButtonStyle());
    m_discard->setObjectName(QStringLiteral("discardAllButton"));
    m_discard->setIconName(QStringLiteral("undo"));
    header->addWidget(m_discard);
    m_save = new OrvaneButton(QStringLiteral("Save"), ThemeHelper::orvaneFilledButtonStyle());
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setIconName(QStringLiteral("save"));
    header->addWidget(m_save);
    m_close = new OrvaneButton(QString(), ThemeHelper::orvaneDialogHeaderIconButtonStyle(18, 32));
    m_close->setObjectName(QStringLiteral("closeButton"));
    m_close->setIconName(QStringLiteral("close"));
    header->addWidget(m_close);
    column->addLayout(header);

    // The three actions start as detached coroutines through spawn(), so the click handler returns
    // at once. The last argument labels the task.
    connect(m_save, &QAbstractButton::clicked, this, [self] { spawn(saveDialogRunAction(self, 0), QStringLiteral("save")); });
    connect(m_discard, &QAbstractButton::clicked, this,
            [self] { spawn(saveDialogRunAction(self, 1), QStringLiteral("discardAll")); });
    connect(m_fetch, &QAbstractButton::clicked, this, [self] { spawn(saveDialogRunAction(self, 2), QStringLiteral("fetch")); });
    connect(m_close, &QAbstractButton::clicked, this, [this] { requestClose(); });

    m_tabRow = new QWidget;
    m_tabRowLayout = new QHBoxLayout(m_tabRow);
    m_tabRowLayout->setContentsMargins(0, 0, 0, 0);
    m_tabRowLayout->setSpacing(8);
    column->addWidget(m_tabRow);

    m_aiBanner = saveDialogBanner(QStringLiteral("✦"), QStringLiteral("AI is working"), 0xFFF7951F, "aiWorkingBanner");
    m_firebaseBanner = saveDialogBanner(QStringLiteral("🔥"), QStringLiteral("Finishing Firebase setup…"), 0xFFFBB03A,
                                        "firebaseSetupBanner");
    column->addWidget(m_aiBanner);
    column->addWidget(m_firebaseBanner);

    m_paneHolder = new QVBoxLayout;
    m_paneHolder->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_paneHolder, 1);

    // Connected only now because rebuild() touches all the widgets made above. The direct call
    // then fills them for the first time without waiting for a signal.
    connect(m_port, &CloudSyncViewPort::changed, this, [this] { rebuild(); });
    rebuild();
}

// Gathers the answers of the port and the dialog's own flags into one value, so that header, tabs
// and pane in the same pass agree with each other. Without a port it returns the defaults.
CloudSyncDialogDerived ProjectCloudSyncDialogWidget::derived() const
{
    CloudSyncDialogDerived d;
    if (!m_port)
        return d;
    const std::optional<QString> userId = m_port->userId();
    const bool support = m_port->openedAsSupport();
    d.canInitiate = projectCanInitiateCloudSync(userId, support, m_project);
    if (!d.canInitiate)
        d.blockedReason = projectCloudSyncBlockedReason(userId, support, m_project);
    const std::optional<ProjectModel> selected = m_port->selectedProject();
    d.aiBlocking = projectCloudIsAiTurnBlockingManualSave(m_port->aiTurnWorkPending(m_project.uid), m_project.uid,
                                                          selected ? std::optional<QString>(selected->uid) : std::nullopt);
    d.firebaseSetup = m_port->firebaseSetupActive(m_project.uid);
    // Work can be in three places: open editors, edits the port knows to be local, and the list of
    // changed files. One of them is enough to count as a change.
    d.hasChanges = m_port->hasVisibleUnsavedEdits() || m_port->hasLocalEdits() || !m_port->changeViews().isEmpty();
    // The dialog's own flags count too, as _saving and _discarding are set before the port is
    // called and might be ahead of its isBusy().
    d.busy = m_port->isBusy() || _saving || _discarding;
    const bool hasError = bool(m_port->lastError());
    // An error counts like a change here, so a failed attempt can be repeated. With no changes and
    // lastError() set, canSave is still true provided that nothing else blocks it.
    d.canSave = d.canInitiate && !d.busy && !d.aiBlocking && !d.firebaseSetup && (d.hasChanges || hasError);
    // Discarding needs the right to sync, something to discard and no running work. Unlike canAct,
    // it is not held back by an AI turn or by Firebase setup.
    d.canDiscard = d.canInitiate && d.hasChanges && !d.busy;
    d.canAct = d.canInitiate && !d.busy && !d.aiBlocking && !d.firebaseSetup;
    d.branchEnabled = d.canAct && m_port->status().isRepository;
    // The busy label is matched in lower case, so "Saving version" counts as a save while
    // "Fetching" leaves the button's text at "Save". _saving covers a save started from this
    // dialog whatever the label says.
    d.savingShown = d.busy && (m_port->busyLabel().value_or(QString()).toLower().contains(QLatin1String("saving")) || _saving);
    // While a discard runs, the paths are not counted and pendingCount keeps its default.
    if (!_discarding) {
        QPointer<CloudSyncViewPort> port = m_port;
        d.pendingCount = int(ProjectDiskSyncHelper::userVisiblePendingPaths(
                                 m_port->visibleChangedPaths(), m_port->projectRoot(), m_port->unsavedPaths(),
                                 [port](const QString &root, const QString &path) {
                                     return port && port->fileExists(root, path);
                                 })
                                 .size());
    }
    d.usedBytes = m_port->usedGitBytes();
    // The selected project's record is preferred when it is the same project, since m_project is
    // the copy taken when the dialog opened and may have an older storage size.
    d.storageProject = selected && selected->uid == m_project.uid ? *selected : m_project;
    return d;
}

// Falls back to "main" without a port, and also when the helper finds no branch name fit to show.
QString ProjectCloudSyncDialogWidget::currentBranch() const
{
    if (!m_port)
        return QStringLiteral("main");
    return GitWorkflowHelper::userVisibleBranchName(m_port->status().branch).value_or(QStringLiteral("main"));
}

// Can run at any time and as often as the port signals. The header buttons and banners are updated
// in place, the tab row is made anew, and the pane is kept where its tab allows it.
void ProjectCloudSyncDialogWidget::rebuild()
{
    if (!m_port)
        return;
    const CloudSyncDialogDerived d = derived();
    m_branch->setBranchState(currentBranch(), m_port->branchNames(), d.branchEnabled);

    m_fetch->setEnabled(d.canAct);
    m_fetch->setToolTip(QStringLiteral("Fetch the latest ") + m_port->currentVersion().value_or(QStringLiteral("main")));

    m_discard->setText(_discarding ? QStringLiteral("Discarding…") : QStringLiteral("Discard all"));
    m_discard->setBusy(_discarding);
    m_discard->setEnabled(d.canDiscard && !_discarding);
    m_discard->setToolTip(d.canDiscard ? QStringLiteral("Discard unsaved changes")
                                       : QStringLiteral("No unsaved changes to discard"));

    m_save->setText(d.savingShown ? QStringLiteral("Saving…") : QStringLiteral("Save"));
    m_save->setBusy(d.savingShown);
    m_save->setEnabled(d.canSave);
    QString saveTip;
    // The order decides which reason the user reads when several hold: a running save comes first,
    // then a possible save, then missing rights, Firebase setup and the AI turn.
    if (d.savingShown)
        saveTip = m_port->busyLabel().value_or(QStringLiteral("Saving…"));
    else if (d.canSave)
        saveTip = QStringLiteral("Save this version");
    else if (!d.canInitiate)
        saveTip = d.blockedReason.value_or(QString());
    else if (d.firebaseSetup)
        saveTip = QStringLiteral("Finishing Firebase setup…");
    else if (d.aiBlocking)
        saveTip = QStringLiteral("AI is working");
    else
        saveTip = QStringLiteral("All changes saved");
    m_save->setToolTip(saveTip);

    // Only a discard holds the dialog open. A save may outlive it, because the work belongs to the
    // port and _saveProject() tests for a vanished dialog when it resumes.
    m_close->setEnabled(!_discarding);
    m_close->setToolTip(_discarding          ? QStringLiteral("Finish discard to close")
                        : m_port->isBusy() ? QStringLiteral("Save continues in the background")
                                           : QStringLiteral("Close (Esc)"));

    m_aiBanner->setVisible(d.aiBlocking);
    m_firebaseBanner->setVisible(d.firebaseSetup);
    rebuildTabRow(d);
    rebuildPane(d, false);
}

// Replaces all chips and the storage meter, since label, selection and figures are given to them
// at construction. It reads _tab, so that has to be set before the call.
void ProjectCloudSyncDialogWidget::rebuildTabRow(const CloudSyncDialogDerived &d)
{
    for (QWidget *chip : std::as_const(m_tabChips)) {
        chip->hide();
        chip->setParent(nullptr);
        // deleteLater() and not delete: this often runs inside the click callback of one of these
        // chips, by way of selectTab(), and the chip must live until its handler has returned.
        // Hiding and unparenting take it off the screen at once.
        chip->deleteLater();
    }
    m_tabChips.clear();
    if (m_meter) {
        m_meter->hide();
        m_meter->setParent(nullptr);
        m_meter->deleteLater();
        m_meter = nullptr;
    }
    // Empties the layout of what is left, such as the stretch of the previous pass, which would
    // otherwise add up with each rebuild. Deleting a layout item does not delete a widget.
    while (QLayoutItem *item = m_tabRowLayout->takeAt(0))
        delete item;
    QPointer<ProjectCloudSyncDialogWidget> self(this);
    // Three pending files give "Changes (3)", and none gives plain "Changes".
    const QString changes = d.pendingCount >= 1 ? QStringLiteral("Changes (") + QString::number(d.pendingCount) + QLatin1Char(')')
                                                : QStringLiteral("Changes");
    // tabChip() relies on this order: Changes at index 0, History at index 1.
    const QList<std::pair<QString, CloudSavePanelTab>> chips{{changes, CloudSavePanelTab::changes},
                                                             {QStringLiteral("History"), CloudSavePanelTab::history}};
    for (const auto &[label, tab] : chips) {
        OrvaneOptionChip::Options options;
        options.label = label;
        options.selected = _tab == tab;
        // The callback needs a copy by value, as tab refers into a local list that is gone by the
        // time of a click.
        const CloudSavePanelTab chosen = tab;
        auto *chip = new OrvaneOptionChip(options, [self, chosen] {
            if (self)
                self->selectTab(chosen);
        });
        chip->setObjectName(tab == CloudSavePanelTab::changes ? QStringLiteral("changesTab") : QStringLiteral("historyTab"));
        m_tabChips.append(chip);
        m_tabRowLayout->addWidget(chip);
        chip->show();
    }
    m_tabRowLayout->addStretch(1);
    m_meter = new ProjectCloudSyncStorageMeterChipWidget(d.usedBytes, d.storageProject.gitStorageGb,
                                                         _tab == CloudSavePanelTab::storage, [self] {
                                                             if (self)
                                                                 self->selectTab(CloudSavePanelTab::storage);
                                                         });
    m_tabRowLayout->addWidget(m_meter);
    m_meter->show();
}

// Makes a new pane when the tab changed or none exists yet, and otherwise only hands new inputs to
// the present one. That way a change signal from the port doesn't throw away the pane the user is
// working in.
void ProjectCloudSyncDialogWidget::rebuildPane(const CloudSyncDialogDerived &d, bool tabChanged)
{
    QPointer<ProjectCloudSyncDialogWidget> self(this);
    // Given to the panes so that their messages go through the dialog's messenger. It is guarded
    // because a replaced pane lives on until its deferred deletion.
    auto snack = [self](const std::optional<QString> &message, const std::optional<QString> &success) {
        if (self)
            self->_snack(message, success);
    };
    // The storage tab shows the newest record and figures, so it is made anew.
    const bool replace = tabChanged || !m_pane || _tab == CloudSavePanelTab::storage;
    if (replace) {
        if (m_pane) {
            m_pane->hide();
            m_pane->setParent(nullptr);
            m_pane->deleteLater();
        }
        switch (_tab) {
        case CloudSavePanelTab::changes:
            m_pane = new CloudSyncPendingChangesPane(m_port, snack);
            break;
        case CloudSavePanelTab::history:
            m_pane = new CloudSyncGitHistoryPane(m_port, snack);
            break;
        case CloudSavePanelTab::storage: {
            // The purchase callback needs only the port, so it holds a guarded pointer to that and
            // not to the dialog.
            QPointer<CloudSyncViewPort> port = m_port;
            m_pane = new ProjectCloudSyncStoragePaneWidget(d.storageProject, d.usedBytes,
                                                           [port](QWidget *context, const ProjectModel &project,
                                                                  qint64 used) {
                                                               if (port)
                                                                   port->openBuyStorage(context, project, used);
                                                           });
            break;
        }
        }
        m_paneTab = _tab;
        m_paneHolder->addWidget(m_pane);
        m_pane->show();
    }
    // The storage pane matches neither cast and needs no inputs, as it got its figures when it was
    // made just above.
    if (auto *pending = qobject_cast<CloudSyncPendingChangesPane *>(m_pane))
        pending->setInputs({d.canDiscard, _discarding, _paneEpoch});
    else if (auto *history = qobject_cast<CloudSyncGitHistoryPane *>(m_pane))
        history->setInputs({_paneEpoch, d.canAct});
}

// Storage has the meter in place of a chip. The size test covers a call made before the row is
// first built, when the answer is null.
QWidget *ProjectCloudSyncDialogWidget::tabChip(CloudSavePanelTab tab) const
{
    if (tab == CloudSavePanelTab::storage)
        return m_meter;
    const int index = tab == CloudSavePanelTab::changes ? 0 : 1;
    return index < m_tabChips.size() ? m_tabChips.at(index) : nullptr;
}

// The meter is no OrvaneOptionChip, so for the storage tab the cast fails and the label comes back
// as a null string.
QString ProjectCloudSyncDialogWidget::tabChipLabel(CloudSavePanelTab tab) const
{
    const auto *chip = qobject_cast<OrvaneOptionChip *>(tabChip(tab));
    return chip ? chip->options().label : QString();
}

void ProjectCloudSyncDialogWidget::selectTab(CloudSavePanelTab tab)
{
    if (tab == _tab)
        return;
    // _tab and the epoch change before the rebuild calls, because both the chips' selection and
    // the pane's inputs are read from them. Choosing the open tab again returned above and leaves
    // the epoch as it was.
    _tab = tab;
    ++_paneEpoch;
    const CloudSyncDialogDerived d = derived();
    rebuildTabRow(d);
    rebuildPane(d, true);
}

// Does nothing during a discard, even if called by something other than the disabled close button.
// The signal is sent after the pop as well, which is why the host checks isClosed() before it
// pops.
void ProjectCloudSyncDialogWidget::requestClose()
{
    if (_discarding)
        return;
    if (OrvaneModalRoute *route = OrvaneModalRoute::of(this))
        route->pop();
    Q_EMIT closeRequested();
}

void ProjectCloudSyncDialogWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(rgba(OrvaneColors::hairline), 1));
    painter.setBrush(rgba(OrvaneColors::baseSurface));
    // The inset of half a pixel puts the one-pixel outline onto whole pixels. In a box 400 wide it
    // runs from 0.5 to 399.5 and covers the outermost columns exactly; without it the line would
    // blur over two columns and be clipped at the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

void ProjectCloudSyncDialogWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown more than once, for instance after being hidden, but the project is
    // attached only on the first show.
    if (m_opened)
        return;
    m_opened = true;
    QPointer<ProjectCloudSyncDialogWidget> self(this);
    // Lets the dialog appear before attaching and refreshing begin. The pointer is tested because
    // the dialog may close before that frame is done.
    afterFrame(this, [self] {
        if (self)
            spawn(self->openAfterFirstFrame(), QStringLiteral("ProjectCloudSyncDialogWidget.open"));
    });
}

bool ProjectCloudSyncDialogWidget::event(QEvent *event)
{
    // Back from another program: files may have changed on disk meanwhile.
    if (event->type() == QEvent::WindowActivate && m_port && !m_port->isApplyingGitWrite())
        m_port->scheduleRefresh();
    return QWidget::event(event);
}

// Attaches first and refreshes second, so the refresh works on this project and root. If the
// dialog or its port goes away during the attach, the refresh is left out.
QCoro::Task<void> ProjectCloudSyncDialogWidget::openAfterFirstFrame()
{
    QPointer<ProjectCloudSyncDialogWidget> self(this);
    if (!m_port)
        co_return;
    CloudSyncViewPort *port = m_port;
    // Failures stay in the version history's own error state.
    try {
        QCoro::Task<void> attach = port->attachProject(m_project.uid, port->projectRoot());
        co_await std::move(attach);
        if (!self || !self->m_port)
            co_return;
        QCoro::Task<void> refresh = port->refresh(true);
        co_await std::move(refresh);
    } catch (...) {
    }
}

// The message wins over the success line, so callers pass the port's answer first and let an empty
// optional mean success. Nothing is shown once the dialog is hidden, or where no messenger is
// found.
void ProjectCloudSyncDialogWidget::_snack(const std::optional<QString> &message, const std::optional<QString> &success)
{
    const std::optional<QString> text = message ? message : success;
    if (!text || !isVisible())
        return;
    if (OrvaneScaffoldMessenger *messenger = OrvaneScaffoldMessenger::of(this)) {
        SnackBarRequest request;
        request.content = *text;
        messenger->showSnackBar(request);
    }
}

QCoro::Task<void> ProjectCloudSyncDialogWidget::_saveProject()
{
    if (!m_port)
        co_return;
    // After the co_await below, this may point to a destroyed dialog, so from there on members are
    // reached only through self.
    QPointer<ProjectCloudSyncDialogWidget> self(this);
    // Set and shown before the port is called, so Save is already disabled when the work starts
    // and a second click can't begin another save.
    _saving = true;
    rebuild();
    CloudSyncViewPort *port = m_port;
    QCoro::Task<std::optional<QString>> saving = port->saveVersion();
    const std::optional<QString> answer = co_await std::move(saving);
    if (!self)
        co_return;
    self->_saving = false;
    self->rebuild();
    self->_snack(answer, QStringLiteral("Saved"));
}

QCoro::Task<void> ProjectCloudSyncDialogWidget::_discardChanges()
{
    if (!m_port)
        co_return;
    QPointer<ProjectCloudSyncDialogWidget> self(this);
    QCoro::Task<bool> asking = CloudSyncDialogQuestions::installed().confirm(
        this, QStringLiteral("Discard unsaved changes?"),
        QStringLiteral("This restores the last saved version. Edits you have not saved as a version will be lost."),
        QStringLiteral("Discard unsaved changes"), true);
    const bool confirmed = co_await std::move(asking);
    // The question can stay open for any length of time, so the dialog and its port are tested
    // again along with the answer.
    if (!confirmed || !self || !self->m_port)
        co_return;
    // Raised only after the user agreed, so a cancelled question leaves no trace. Until it is
    // lowered again, the close button and requestClose() refuse to close.
    self->_discarding = true;
    self->rebuild();
    CloudSyncViewPort *port = self->m_port;
    QCoro::Task<std::optional<QString>> discarding = port->discardAll();
    const std::optional<QString> answer = co_await std::move(discarding);
    if (!self)
        co_return;
    self->_discarding = false;
    self->rebuild();
    self->_snack(answer, QStringLiteral("Unsaved changes discarded — project matches the last version"));
}

// Keeps no flag of its own, so a running fetch shows in the buttons only through the port's
// isBusy().
QCoro::Task<void> ProjectCloudSyncDialogWidget::_fetchLatest()
{
    if (!m_port)
        co_return;
    QPointer<ProjectCloudSyncDialogWidget> self(this);
    CloudSyncViewPort *port = m_port;
    QCoro::Task<std::optional<QString>> fetching = port->fetchLatest();
    const std::optional<QString> answer = co_await std::move(fetching);
    if (!self)
        co_return;
    self->_snack(answer, QStringLiteral("You're up to date"));
}

// Counts edits in the editor and local edits but not the change list, so it is narrower than
// hasChanges in derived().
bool ProjectCloudSyncDialogWidget::_hasUnsavedWork() const
{
    return m_port && (m_port->hasVisibleUnsavedEdits() || m_port->hasLocalEdits());
}

QCoro::Task<bool> ProjectCloudSyncDialogWidget::_askCarryChanges(QString current, QString target)
{
    QCoro::Task<std::optional<bool>> asking = CloudSyncDialogQuestions::installed().askCarryChanges(this, current, target);
    const std::optional<bool> answer = co_await std::move(asking);
    co_return answer.has_value();
}

// The kind arrives as an int, cast by the branch button's callback in the constructor, and is
// turned back into the enum here. The branch name is not used for create, which asks for a name
// itself.
QCoro::Task<void> ProjectCloudSyncDialogWidget::_onBranchMenuResult(int kind, QString branch)
{
    switch (SaveBranchMenuKind(kind)) {
    case SaveBranchMenuKind::switchTo:
        co_await _changeBranch(branch);
        break;
    case SaveBranchMenuKind::combine:
        co_await _combineBranch(branch);
        break;
    case SaveBranchMenuKind::create:
        co_await _createBranch();
        break;
    case SaveBranchMenuKind::remove:
        co_await _deleteBranch(branch);
        break;
    }
}

QCoro::Task<void> ProjectCloudSyncDialogWidget::_changeBranch(QString branch)
{
    if (!m_port)
        co_return;
    QPointer<ProjectCloudSyncDialogWidget> self(this);
    const std::optional<QString> visible = GitWorkflowHelper::userVisibleBranchName(m_port->status().branch);
    // Picking the branch that is already open ends quietly, before any question about unsaved
    // work. A branch without a name fit to show never counts as a match.
    if (visible && *visible == branch)
        co_return;
    if (_hasUnsavedWork()) {
        const bool carry = co_await _askCarryChanges(currentBranch(), branch);
        if (!carry || !self)
            co_return;
    }
    CloudSyncViewPort *port = self->m_port;
    if (!port)
        co_return;
    QCoro::Task<QString> switching = port->switchVersion();
    const QString answer = co_await std::move(switching);
    // This port call answers with a plain QString whose null value means success, while _snack()
    // expects an optional. Null therefore becomes nullopt, which lets the success line through.
    if (self)
        self->_snack(answer.isNull() ? std::nullopt : std::optional<QString>(answer),
                     QStringLiteral("Changed branch to ") + branch);
}

QCoro::Task<void> ProjectCloudSyncDialogWidget::_combineBranch(QString branch)
{
    if (!m_port)
        co_return;
    QPointer<ProjectCloudSyncDialogWidget> self(this);
    // Read once before the question, so that the question and the closing message name the same
    // branch even if the port's state moves on in between.
    const QString current = currentBranch();
    QCoro::Task<bool> asking = CloudSyncDialogQuestions::installed().confirm(
        this, QStringLiteral("Combine into ") + current + QStringLiteral("?"),
        QStringLiteral("Stay on ") + current + QStringLiteral(" and bring in the work from ") + branch + QStringLiteral("."),
        QStringLiteral("Combine"), false);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self || !self->m_port)
        co_return;
    CloudSyncViewPort *port = self->m_port;
    QCoro::Task<QString> combining = port->combineWith();
    const QString answer = co_await std::move(combining);
    if (self)
        self->_snack(answer.isNull() ? std::nullopt : std::optional<QString>(answer),
                     QStringLiteral("Combined ") + branch + QStringLiteral(" into ") + current);
}

QCoro::Task<void> ProjectCloudSyncDialogWidget::_createBranch()
{
    if (!m_port)
        co_return;
    if (const std::optional<QString> refusal = m_port->newBranchRefusal()) {
        // The refusal always has a value here and so is the text shown; the second argument is
        // never read.
        _snack(refusal, QString());
        co_return;
    }
    QPointer<ProjectCloudSyncDialogWidget> self(this);
    QCoro::Task<std::optional<QString>> asking = CloudSyncDialogQuestions::installed().input(
        this, QStringLiteral("New branch"), QStringLiteral("Branch name"), QStringLiteral("Create branch"));
    const std::optional<QString> typed = co_await std::move(asking);
    // A cancelled question, an empty entry and one of blanks alone all end up as an empty name and
    // stop here. "  draft " becomes "draft".
    const QString name = typed.value_or(QString()).trimmed();
    if (name.isEmpty() || !self)
        co_return;
    if (self->_hasUnsavedWork()) {
        const bool carry = co_await self->_askCarryChanges(self->currentBranch(), name);
        if (!carry || !self)
            co_return;
    }
    CloudSyncViewPort *port = self->m_port;
    if (!port)
        co_return;
    QCoro::Task<QString> creating = port->createVersion();
    const QString answer = co_await std::move(creating);
    if (self)
        self->_snack(answer.isNull() ? std::nullopt : std::optional<QString>(answer),
                     QStringLiteral("Changed branch to ") + name);
}

QCoro::Task<void> ProjectCloudSyncDialogWidget::_deleteBranch(QString branch)
{
    if (!m_port)
        co_return;
    QPointer<ProjectCloudSyncDialogWidget> self(this);
    QCoro::Task<bool> asking = CloudSyncDialogQuestions::installed().confirm(
        this, QStringLiteral("Delete ") + branch + QStringLiteral("?"),
        QStringLiteral("This removes ") + branch
            + QStringLiteral(". Work that was never combined into another branch may be lost."),
        QStringLiteral("Delete branch"), true);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self || !self->m_port)
        co_return;
    CloudSyncViewPort *port = self->m_port;
    QCoro::Task<QString> deleting = port->createVersion();
    const QString answer = co_await std::move(deleting);
    if (self)
        self->_snack(answer.isNull() ? std::nullopt : std::optional<QString>(answer), QStringLiteral("Deleted ") + branch);
}

// The host is the route's widget and the dialog its child, so both are destroyed together. Closing
// from inside the dialog reaches the route through closeRequested.
CloudSaveDialogHost::CloudSaveDialogHost(OrvaneModalRoute *route, const ProjectModel &project, CloudSyncViewPort *port,
                                         QWidget *parent)
    : QWidget(parent), m_route(route), m_dialog(new ProjectCloudSyncDialogWidget(project, port, this))
{
    setObjectName(QStringLiteral("saveDialogHost"));
    connect(m_dialog, &ProjectCloudSyncDialogWidget::closeRequested, this, [this] {
        if (m_route && !m_route->isClosed())
            m_route->pop();
    });
}

// The event position and the dialog's geometry are both in the host's coordinates, so they compare
// directly. A press that nothing inside the box accepted can travel up to here too, and the
// geometry test keeps it from closing the dialog.
void CloudSaveDialogHost::mousePressEvent(QMouseEvent *event)
{
    // Outside the box: closes, except while a discard of all changes runs,
    // which Escape and the close button also wait for.
    if (m_dialog->geometry().contains(event->position().toPoint()))
        return;
    event->accept();
    if (!m_dialog->allowsPop())
        return;
    if (m_route && !m_route->isClosed())
        m_route->pop();
}

void CloudSaveDialogHost::resizeEvent(QResizeEvent *)
{
    // Leaves 24 pixels on each side as long as the limits allow. A window 700 wide asks for 652,
    // and if that lies between the two limits the box starts at x = 24; a wider window stops at
    // the maximum and shares the rest evenly.
    const int width = qBound(ProjectCloudSyncDialogWidget::minDialogWidth, this->width() - 48,
                             ProjectCloudSyncDialogWidget::maxDialogWidth);
    const int height = ProjectCloudSyncDialogWidget::dialogHeight;
    m_dialog->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

namespace {

// Outside the coroutine, so that no closure type lives in its frame.
DialogBuilder saveDialogBuilder(const ProjectModel &project, CloudSyncViewPort *port)
{
    // The project is captured by copy because the builder runs later, when the caller's reference
    // may no longer be valid. The port is a bare pointer and has to outlive the dialog.
    return [project, port](OrvaneModalRoute *route) -> QWidget * {
        auto *host = new CloudSaveDialogHost(route, project, port);
        QPointer<ProjectCloudSyncDialogWidget> dialog(host->dialog());
        // True lets the pop go ahead, despite the word veto. A dialog that no longer exists must
        // not hold the route open, so that case answers true as well.
        route->setPopVeto([dialog] { return !dialog || dialog->allowsPop(); });
        // The host takes the whole window, not just the box, because it has to receive the presses
        // beside the dialog.
        route->setPlacement([](const QSize &window, const QWidget *) { return QRect(QPoint(0, 0), window); });
        return host;
    };
}

} // namespace

QCoro::Task<void> showProjectCloudSyncDialog(QWidget *context, ProjectModel project, CloudSyncViewPort *port)
{
    OrvaneDialogOptions options;
    // The route's own barrier stays out of it: the host handles outside presses and can refuse
    // them during a discard.
    options.barrierDismissible = false;
    options.routeSettings = QStringLiteral("/SaveDialog");
    DialogBuilder builder = saveDialogBuilder(project, port);
    co_await showOrvaneDialog(context, std::move(builder), options);
}

} // namespace orvane
