/*
 * Shows the pending project invitations as a scrolling list and passes each answer to
 * ControllerProjectCollaboration. The controller holds the list, and the dialog rebuilds its rows
 * whenever the controller reports a change. The first page is loaded after a frame, further pages
 * as the scroll bar nears its end. An answer goes from the tile's signal through respond to
 * runRespond, a coroutine that can outlive both tile and dialog and so holds them in guarded
 * pointers.
 */
#include "app/project/team/project_invitations_dialog.h"

#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/project/controller_project_collaboration.h"
#include "app/project/project_view_hooks.h"
#include "app/project/project_view_widgets.h"
#include "app/project/team/project_team_settings_copy.h"
#include "app/ui/dialog_close_button.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/orvane_skeleton.h"
#include "app/ui/theme_helper.h"
#include "app/ui/theme_values.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvane {

namespace {

QLabel *inboxText(const QString &text, double size, int weight, QRgb color, QWidget *parent)
{
    return projectViewLabel(text, size, weight, color, parent);
}

} // namespace

// ---- Tile ----------------------------------------------------------------------

ProjectInvitationTile::ProjectInvitationTile(const ProjectInvitationModel &invitation, QWidget *parent)
    : QWidget(parent), m_invitation(invitation)
{
    setObjectName(QStringLiteral("invitationTile_") + invitation.uid);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 12, 20, 12);
    column->setSpacing(4);
    auto *project = inboxText(invitation.projectName, 16, 600, OrvaneColors::text, this);
    project->setWordWrap(true);
    column->addWidget(project);
    m_inviter = inboxText(invitation.inviterName + QStringLiteral(" invited you as ") +
                              projectRoleLook(invitation.role).label,
                          12, 400, OrvaneColors::mutedText, this);
    m_inviter->setWordWrap(true);
    column->addWidget(m_inviter);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 6, 0, 0);
    buttons->addStretch(1);
    m_reject = new OrvaneButton(QStringLiteral("Reject"), ThemeHelper::orvaneDialogCancelButtonStyle(), this);
    m_accept = new OrvaneButton(QStringLiteral("Accept"), ThemeHelper::orvaneFilledButtonStyle(), this);
    // Stands in for the Accept button while an answer is under way, so it starts hidden; setBusy
    // swaps the two.
    m_shimmer = new OrvaneShimmerText(QStringLiteral("Accept"), this);
    m_shimmer->hide();
    // The busy test in both handlers keeps a tile from sending a second answer while the first is
    // still running.
    connect(m_reject, &QAbstractButton::clicked, this, [this] {
        if (!m_busy)
            Q_EMIT answered(false);
    });
    connect(m_accept, &QAbstractButton::clicked, this, [this] {
        if (!m_busy)
            Q_EMIT answered(true);
    });
    buttons->addWidget(m_reject);
    buttons->addWidget(m_accept);
    buttons->addWidget(m_shimmer);
    column->addLayout(buttons);
}

// The shimmer takes the place of Accept during a rejection too, since the tile is told only that
// it is busy and not which answer was given.
void ProjectInvitationTile::setBusy(bool busy)
{
    m_busy = busy;
    m_reject->setEnabled(!busy);
    m_accept->setEnabled(!busy);
    m_accept->setVisible(!busy);
    m_shimmer->setVisible(busy);
}

// ---- Inbox ---------------------------------------------------------------------

ProjectInvitationsDialogWidget::ProjectInvitationsDialogWidget(ControllerProjectCollaboration *controller,
                                                               QWidget *parent)
    : ProjectListDialogFrame(QStringLiteral("Notifications"), QSize(440, 520), QMargins(0, 0, 0, 0), 0, parent),
      m_controller(controller ? controller : &appContainer().read<ControllerProjectCollaboration>())
{
    setObjectName(QStringLiteral("projectInvitationsDialog"));
    subtitleLabel()->setObjectName(QStringLiteral("invitationsSubtitle"));
    connect(scrollArea()->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScroll(); });

    if (m_controller)
        connect(m_controller.data(), &ChangeNotifier::changed, this, [this] { rebuild(); });
    // The signal tells only of later changes, so the first view is built by hand from what the
    // controller already holds.
    rebuild();
    // The load starts only after a frame, and the controller may be gone by then, so the callback
    // holds a guarded pointer and not a plain one.
    QPointer<ControllerProjectCollaboration> controllerGuard = m_controller;
    afterFrame(this, [controllerGuard] {
        if (controllerGuard)
            spawn(controllerGuard->loadPendingInvitationsPage(false, true),
                  QStringLiteral("ProjectInvitationsDialog.loadFirstPage"));
    });
}

// The controller is the context object of the queued call, so Qt drops the call if the controller
// is destroyed first and the plain pointer in the lambda is never used.
ProjectInvitationsDialogWidget::~ProjectInvitationsDialogWidget()
{
    // Emptied after the current event, so the next inbox starts from nothing.
    if (ControllerProjectCollaboration *controller = m_controller.data())
        QMetaObject::invokeMethod(controller, [controller] { controller->resetPendingInvitationsList(); },
                                  Qt::QueuedConnection);
}

QString ProjectInvitationsDialogWidget::subtitle() const
{
    if (!m_controller)
        return QString();
    const int count = int(m_controller->pendingInvitations().size());
    // Loading is announced only while there is nothing to show; with rows present, the count stays
    // during a reload.
    if (count == 0 && m_controller->isLoadingPendingInvitations())
        return QStringLiteral("Loading invitations…");
    // The count covers the invitations loaded so far, not a total, which is why the scroll hint is
    // added when more pages exist. No rows and one row have wordings of their own.
    QString text = count == 0 ? QStringLiteral("No pending notifications")
                   : count == 1 ? QStringLiteral("1 pending")
                                : ProjectTeamSettingsCopy::pendingCount(count);
    if (count > 0 && m_controller->hasMorePendingInvitations())
        text += QStringLiteral(" · scroll for more");
    return text;
}

// Goes through the children of the list widget and not its layout, leaving out dividers,
// placeholders and hidden tiles.
QList<ProjectInvitationTile *> ProjectInvitationsDialogWidget::tiles() const
{
    QList<ProjectInvitationTile *> tiles;
    for (QObject *child : list()->children())
        if (auto *tile = qobject_cast<ProjectInvitationTile *>(child); tile && !tile->isHidden())
            tiles.append(tile);
    return tiles;
}

void ProjectInvitationsDialogWidget::onScroll()
{
    // The next page is asked for once the bar is within loadMoreWithinPx of its end, before the
    // user reaches the last row. Each scroll step inside that zone makes the call again.
    const QScrollBar *bar = scrollArea()->verticalScrollBar();
    if (m_controller && bar->value() >= bar->maximum() - loadMoreWithinPx)
        spawn(m_controller->loadMorePendingInvitations(), QStringLiteral("ProjectInvitationsDialog.loadMore"));
}

void ProjectInvitationsDialogWidget::rebuild()
{
    subtitleLabel()->setText(subtitle());
    QLayout *layout = list()->layout();
    clearProjectViewLayout(layout);
    // These pointed to widgets of the layout just cleared, so they are reset before the early
    // returns. Each stays null unless its state applies below.
    m_empty = nullptr;
    m_skeleton = nullptr;
    m_loadingMore = nullptr;
    if (!m_controller)
        return;
    const QList<ProjectInvitationModel> &invitations = m_controller->pendingInvitations();
    if (invitations.isEmpty()) {
        // An empty list means two different things: the skeleton says that an answer is still
        // awaited, the text that there is nothing to show.
        if (m_controller->isLoadingPendingInvitations()) {
            m_skeleton = new OrvaneSkeletonList(4, 18, list());
            layout->addWidget(m_skeleton);
        } else {
            m_empty = inboxText(QStringLiteral("You have no notifications right now."), 13, 400,
                                OrvaneColors::mutedText, list());
            m_empty->setAlignment(Qt::AlignCenter);
            m_empty->setMinimumHeight(120);
            layout->addWidget(m_empty);
        }
        return;
    }
    QPointer<ProjectInvitationsDialogWidget> self(this);
    for (int i = 0; i < invitations.size(); ++i) {
        if (i > 0)
            layout->addWidget(projectViewDivider(list()));
        auto *tile = new ProjectInvitationTile(invitations[i], list());
        // Copied because invitations refers to the controller's own list, which may have changed
        // by the time the user clicks.
        const ProjectInvitationModel invitation = invitations[i];
        connect(tile, &ProjectInvitationTile::answered, this, [self, invitation](bool accept) {
            if (self)
                self->respond(invitation, accept);
        });
        layout->addWidget(tile);
    }
    // This mark sits below rows that are already there; an empty list returned above with its
    // skeleton or text.
    if (m_controller->isLoadingMorePendingInvitations()) {
        m_loadingMore = new QWidget(list());
        m_loadingMore->setObjectName(QStringLiteral("invitationsLoadingMore"));
        auto *row = new QHBoxLayout(m_loadingMore);
        row->addStretch(1);
        row->addWidget(new OrvaneBusyMark(16, m_loadingMore));
        row->addStretch(1);
        layout->addWidget(m_loadingMore);
    }
    endProjectViewList(layout);
}

void ProjectInvitationsDialogWidget::respond(const ProjectInvitationModel &invitation, bool accept)
{
    // Looked up by uid among the present tiles. When none matches, the pointer stays null and the
    // answer is still sent.
    QPointer<ProjectInvitationTile> tile;
    for (ProjectInvitationTile *candidate : tiles())
        if (candidate->invitation().uid == invitation.uid)
            tile = candidate;
    if (tile)
        tile->setBusy(true);
    spawn(runRespond(QPointer<ProjectInvitationsDialogWidget>(this), tile, invitation, accept),
          QStringLiteral("ProjectInvitationsDialog._respond"));
}

QCoro::Task<void> ProjectInvitationsDialogWidget::runRespond(QPointer<ProjectInvitationsDialogWidget> self,
                                                             QPointer<ProjectInvitationTile> tile,
                                                             ProjectInvitationModel invitation, bool accept)
{
    // Reads through self without a test, so the dialog must be alive on entry; respond ensures
    // this by passing itself. After the wait below, self and tile may both be null and are tested
    // before use.
    QPointer<ControllerProjectCollaboration> controller = self->m_controller;
    if (!controller)
        co_return;
    QCoro::Task<bool> answering = accept ? controller->acceptInvitation(invitation)
                                         : controller->rejectInvitation(invitation);
    const bool done = co_await std::move(answering);
    // A tile that is still there gets its buttons back whatever the outcome, so a failed answer
    // can be tried again.
    if (tile)
        tile->setBusy(false);
    // The controller takes the invitation out of the list while it answers,
    // so its tile is usually gone; the inbox still tells of a failure.
    if (!self || done)
        co_return;
    projectShowSnackBar(self, accept ? QStringLiteral("Could not accept invitation")
                                     : QStringLiteral("Could not reject invitation"));
}

// The factory passes no controller, so the dialog takes the one in the app container. The task
// ends when the one from showProjectListDialog does.
QCoro::Task<void> showProjectInvitationsDialog(QWidget *context)
{
    QCoro::Task<void> shown = showProjectListDialog(
        context, []() -> ProjectListDialogFrame * { return new ProjectInvitationsDialogWidget; },
        QStringLiteral("ProjectInvitationsDialog"));
    co_await std::move(shown);
}

} // namespace orvane
