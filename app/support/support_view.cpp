/*
 * Builds the support screen and keeps it in step with the support and dashboard controllers. Their
 * change signals are gathered into one queued rebuild, which replaces the toolbar buttons, header
 * and sidebar and hands fresh inputs to the ticket and chat columns. The columns call back through
 * action structs, and the longer jobs run as coroutines. A first message for a project without
 * premium passes the offer dialog and, if premium is chosen, the checkout before a ticket is asked
 * for and selected. Code that touches the screen after a wait first checks a guarded pointer,
 * since the screen may have closed meanwhile.
 */
#include "app/support/support_view.h"

#include "app/billing/hosted_checkout.h"
#include "app/billing/token_checkout_launch.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/product_analytics_helper.h"
#include "app/project/controller_dashboard.h"
#include "app/project/controller_project_editor_presence.h"
#include "app/project/project_editor_open_helper.h"
#include "app/remote/chat_attachment_helper.h"
#include "app/remote/orvane_callable_exception.h"
#include "app/remote/services.h"
#include "app/support/controller_support.h"
#include "app/support/support_chat_column_widget.h"
#include "app/support/support_label.h"
#include "app/support/support_offer_dialog.h"
#include "app/support/support_projects_sidebar_widget.h"
#include "app/support/support_tickets_column_widget.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dashboard_subview_toolbar.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_snack_bar_text.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/theme_helper.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

#include <limits>

namespace orvane {

namespace {

// Shared by both analytics calls, so a started and a paid checkout are counted under the same
// purpose.
const QString kPurpose = QStringLiteral("support_subscription");

} // namespace

// A limit below 1, or one at or above the largest int, counts as no limit: 0 gives false, 5 gives
// true.
bool SupportView::isAttachmentLimitActive(qint64 limit)
{
    return limit >= 1 && limit < std::numeric_limits<int>::max();
}

// Appends as many files as still fit and returns a notice for the user, or nothing when all of
// them fitted. With 3 pending, a limit of 5 and 4 files picked, room is 2, so two are added and
// the notice names 2 and 5. A list that is already full gets a notice and no files.
std::optional<QString> SupportView::attachPickedFiles(QList<ChatPendingAttachmentModel> &pending,
                                                      const QList<ChatPickedFile> &files, qint64 limit)
{
    const bool limited = isAttachmentLimitActive(limit);
    if (limited && pending.size() >= limit)
        return QStringLiteral("You can attach up to ") + QString::number(limit) + QStringLiteral(" files per message.");
    // Without a limit the room equals the number of picked files, so all of them are taken.
    const qsizetype room = limited ? qsizetype(limit) - pending.size() : files.size();
    const qsizetype taken = std::min(room, files.size());
    for (qsizetype i = 0; i < taken; ++i) {
        ChatPendingAttachmentModel attachment;
        // Removal goes by this fresh id, so the same file picked twice makes two entries that can
        // be removed one by one.
        attachment.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        attachment.fileName = files[i].name;
        attachment.mimeType = files[i].mimeType;
        attachment.sizeBytes = files[i].sizeBytes;
        attachment.localPath = files[i].path;
        pending.append(attachment);
    }
    if (limited && taken < files.size())
        return QStringLiteral("Only ") + QString::number(taken) + QStringLiteral(" more file(s) could be added (limit ") +
               QString::number(limit) + QStringLiteral(").");
    return std::nullopt;
}

// Controllers passed as null are looked up in the app container; passed ones are held by reference
// and must outlive this widget. The constructor builds and connects, while loading waits for the
// first show.
SupportView::SupportView(std::optional<QString> projectId, ControllerSupport *controller,
                         ControllerDashboard *dashboard, QWidget *parent)
    : QWidget(parent), m_routeProjectId(std::move(projectId)),
      m_controller(controller ? *controller : appContainer().read<ControllerSupport>()),
      m_dashboard(dashboard ? *dashboard : appContainer().read<ControllerDashboard>())
{
    setObjectName(QStringLiteral("SupportView"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, rgba(OrvaneColors::baseSurface));
    setPalette(pal);
    m_composerText = new OrvaneTextController(QString(), this);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_actionsHost = new QWidget(this);
    auto *actions = new QHBoxLayout(m_actionsHost);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(8);
    // The toolbar gets the actions host once; later rebuilds swap only the buttons inside it.
    m_toolbar = new OrvaneDashboardSubviewToolbar(
        [this] { appContainer().read<ControllerNavigator>().popView(this); }, nullptr, {m_actionsHost}, this);
    outer->addWidget(m_toolbar);
    m_header = new QWidget(this);
    new QHBoxLayout(m_header);
    outer->addWidget(m_header);

    m_columns = new QHBoxLayout;
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(0);
    // The column callbacks hold a guarded pointer, so one that fires after the screen is gone does
    // nothing.
    QPointer<SupportView> self(this);
    SupportTicketsColumnWidget::Actions ticketActions;
    ticketActions.openProject = [self](const QString &id) {
        if (self)
            spawn(self->openProjectIde(id), QStringLiteral("SupportView.openProjectIde"));
    };
    m_tickets = new SupportTicketsColumnWidget(m_controller, ticketActions, this);

    SupportChatColumnWidget::Actions chatActions;
    chatActions.pickAttachments = [self] {
        if (self)
            spawn(self->pickAttachments(), QStringLiteral("SupportView.pickAttachments"));
    };
    chatActions.removeAttachment = [self](const QString &id) {
        if (self)
            self->removePendingAttachment(id);
    };
    chatActions.send = [self] {
        if (self)
            spawn(self->sendMessage(), QStringLiteral("SupportView.sendMessage"));
    };
    chatActions.pastePaths = [self](const QStringList &paths) {
        if (self)
            self->attachPaths(paths);
    };
    chatActions.startConversation = [self](const ProjectModel &project) {
        if (self)
            spawn(self->handleFirstMessage(project), QStringLiteral("SupportView.handleFirstMessage"));
    };
    // Takes the project from the ticket selected at the time of the call, and does nothing while
    // another open is under way.
    chatActions.openSelectedProject = [self] {
        if (!self || self->m_opening)
            return;
        if (const std::optional<SupportTicketModel> ticket = self->m_controller.selectedTicket())
            spawn(self->openProjectIde(ticket->projectId), QStringLiteral("SupportView.openSelectedTicketIde"));
    };
    chatActions.notify = [self](const QString &text) {
        if (self)
            self->showMessage(text);
    };
    m_chat = new SupportChatColumnWidget(m_controller, m_composerText, chatActions, this);
    m_columns->addWidget(m_tickets);
    // Only the chat has a stretch factor, so it takes the width the other columns leave.
    m_columns->addWidget(m_chat, 1);
    outer->addLayout(m_columns, 1);

    connect(&m_controller, &ChangeNotifier::changed, this, &SupportView::scheduleRebuild);
    connect(&m_dashboard, &ChangeNotifier::changed, this, &SupportView::scheduleRebuild);
    // The first build runs directly, so the columns have their inputs before the screen is shown.
    rebuild();
}

SupportView::~SupportView()
{
    // The desk outlives the screen: its live lists and the reply lock end
    // after this turn, as does the presence watch of the listed projects.
    QPointer<ControllerSupport> controller(&m_controller);
    const bool watched = m_presenceWatched;
    // This object is gone when the queued call runs, so the call carries its own copies. The
    // presence watch is ended only if this screen began one.
    QTimer::singleShot(0, qApp, [controller, watched] {
        if (controller)
            controller->cancelStreams();
        if (watched)
            appContainer().read<ControllerProjectEditorPresence>().unwatch();
    });
}

// A widget can be shown again after being hidden; the flag limits the start of loading to the
// first time.
void SupportView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    QPointer<SupportView> self(this);
    afterFrame(this, [self] {
        if (!self)
            return;
        self->m_controller.watchTickets();
        if (self->m_routeProjectId)
            self->m_controller.selectProject(self->m_routeProjectId);
        else
            // A ticket kept from the last visit lost its messages and lock
            // when that screen closed; take them up again.
            self->m_controller.renewSelectedTicket();
    });
}

QList<ProjectModel> SupportView::dashboardProjects() const { return m_dashboard.projectModels(); }

// Looks for the selected project in the controller first and then in the dashboard's list. The
// result is empty when no project is selected or neither knows it.
std::optional<ProjectModel> SupportView::resolvedProject() const
{
    const std::optional<QString> &id = m_controller.selectedProjectId();
    if (!id)
        return std::nullopt;
    if (std::optional<ProjectModel> cached = m_controller.projectForId(*id))
        return cached;
    for (const ProjectModel &project : dashboardProjects()) {
        if (project.uid == *id)
            return project;
    }
    return std::nullopt;
}

// Gathers bursts of changes: the first queues a rebuild and the rest return until it has run. Five
// signals in one turn thus cost one rebuild, and a change raised inside a click handler is shown
// after that handler returns.
void SupportView::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

// Clearing the flag first lets a change raised during the rebuild queue another one. A direct call
// does not cancel a rebuild already queued; that one still runs and builds again from the state at
// that time.
void SupportView::rebuild()
{
    m_rebuildQueued = false;
    // Focus survives the rebuild by the name of what held it, or of the
    // nearest control around it (a chip's ink well goes by its chip).
    QString focusName;
    // This has to come before anything is replaced, because hiding the focused widget moves the
    // focus elsewhere.
    for (QWidget *w = QApplication::focusWidget(); w && w != this && isAncestorOf(w); w = w->parentWidget()) {
        if (!w->objectName().isEmpty()) {
            focusName = w->objectName();
            break;
        }
    }

    const bool staff = m_controller.isStaffMode();
    const std::optional<ProjectModel> project = resolvedProject();
    rebuildToolbarActions();
    rebuildHeader();

    // Taking a widget out of a layout neither hides nor frees it. It is hidden now, so old and new
    // never show together, and freed once control is back in the event loop.
    if (m_sidebar) {
        m_columns->removeWidget(m_sidebar);
        m_sidebar->hide();
        m_sidebar->deleteLater();
        m_sidebar = nullptr;
    }
    if (!staff) {
        QPointer<SupportView> self(this);
        m_sidebar = new SupportProjectsSidebarWidget(dashboardProjects(), m_controller.selectedProjectId(),
                                                     [self](const QString &uid) {
                                                         if (self)
                                                             self->m_controller.selectProject(uid);
                                                     },
                                                     this);
        // Index 0 puts the sidebar left of the tickets; in staff mode there is none and the
        // tickets come first.
        m_columns->insertWidget(0, m_sidebar);
    }

    SupportTicketsColumnWidget::Inputs tickets;
    tickets.staffMode = staff;
    tickets.projects = dashboardProjects();
    tickets.resolvedProject = project;
    // A customer with a selected project sees that project's tickets. Staff, and customers with
    // nothing selected, get the controller's whole list.
    tickets.tickets = !staff && m_controller.selectedProjectId()
                          ? m_controller.ticketsForProject(*m_controller.selectedProjectId())
                          : m_controller.tickets();
    tickets.selectedTicketId = m_controller.selectedTicketId();
    m_tickets->setInputs(tickets);

    SupportChatColumnWidget::Inputs chat;
    chat.staffMode = staff;
    chat.resolvedProject = project;
    chat.pendingAttachments = m_pending;
    m_chat->setInputs(chat);

    watchPresence();
    if (focusName.isEmpty())
        return;
    // The new controls show only once the layouts' queued shows have run, and
    // the replaced ones linger hidden until deleted: the focus waits for the
    // first and passes over the second.
    QMetaObject::invokeMethod(
        this,
        [this, focusName] {
            for (QWidget *again : findChildren<QWidget *>(focusName)) {
                if (!again->isVisibleTo(this))
                    continue;
                // A named control that takes no Tab focus itself passes it to the first tab stop
                // inside it. With no such stop, value(0) is null and the control itself is asked.
                QWidget *stop = (again->focusPolicy() & Qt::TabFocus) ? again
                                                                       : OrvaneFocusRing::tabStopsIn(again).value(0);
                (stop ? stop : again)->setFocus(Qt::OtherFocusReason);
                break;
            }
        },
        Qt::QueuedConnection);
}

QList<QWidget *> SupportView::tabStopsInReadingOrder() const
{
    // Rebuilt rows join the window's chain at its end, and Send turns on as
    // the text comes: Tab follows the reading order instead, worked out at
    // each press. The toolbar from left to right, apps, tickets, the
    // conversation, and the composer last.
    const QWidget *composerBox = m_chat->sendButton()->parentWidget();
    const auto section = [&](const QWidget *stop) {
        if (m_toolbar->isAncestorOf(stop))
            return 0;
        if (m_sidebar && m_sidebar->isAncestorOf(stop))
            return 1;
        if (m_tickets->isAncestorOf(stop))
            return 2;
        // What lies outside the toolbar, sidebar and tickets counts as conversation (3), unless it
        // sits in the box around the Send button (4). Moving Send to another parent therefore
        // changes the Tab order.
        return composerBox->isAncestorOf(stop) ? 4 : 3;
    };
    return OrvaneFocusRing::sortedByPlace(OrvaneFocusRing::tabStopsIn(this), [&](const QWidget *stop) {
        const int in = section(stop);
        // Only toolbar stops are told apart by x, measured in the toolbar's own coordinates
        // because their parents may differ. A toolbar button at x 600 gets {0, 0, 600}, while each
        // ticket row gets {2, 0, 0}.
        return OrvaneFocusRing::Place{in, 0, in == 0 ? stop->mapTo(m_toolbar, QPoint(0, 0)).x() : 0};
    });
}

// Qt calls this for Tab and Shift+Tab. If the reading order reports no move, Qt's own chain takes
// over.
bool SupportView::focusNextPrevChild(bool next)
{
    if (OrvaneFocusRing::moveThrough(this, tabStopsInReadingOrder(), next))
        return true;
    return QWidget::focusNextPrevChild(next);
}

void SupportView::rebuildToolbarActions()
{
    QLayout *layout = m_actionsHost->layout();
    // takeAt hands over the layout item but leaves its widget a child of the host, so the two are
    // disposed of separately.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    // The buttons these pointed to are about to be deleted, and the code below may build neither
    // of them, so both start again from null.
    m_modeSwitch = nullptr;
    m_upgrade = nullptr;
    const bool staff = m_controller.isStaffMode();
    if (m_controller.isSupportStaff()) {
        m_modeSwitch = new OrvaneButton(staff ? QStringLiteral("My support") : QStringLiteral("Support desk"),
                                        ThemeHelper::orvaneOutlinedButtonStyle(), m_actionsHost);
        m_modeSwitch->setObjectName(QStringLiteral("SupportModeSwitch"));
        m_modeSwitch->setIconName(staff ? QStringLiteral("person") : QStringLiteral("headset_mic"));
        // The target is fixed together with the label, so a click asks for the mode the button
        // showed when it was built.
        const SupportAccessMode target = staff ? SupportAccessMode::client : SupportAccessMode::staff;
        connect(m_modeSwitch, &QAbstractButton::clicked, this, [this, target] { switchAccessMode(target); });
        layout->addWidget(m_modeSwitch);
    }
    const std::optional<ProjectModel> project = resolvedProject();
    // Offered only outside staff mode, for a known project that is not on premium yet.
    if (!staff && project && project->supportTier != SupportTier::premium) {
        m_upgrade = new OrvaneButton(QStringLiteral("Upgrade to Premium"), ThemeHelper::orvaneFilledButtonStyle(),
                                     m_actionsHost);
        m_upgrade->setObjectName(QStringLiteral("SupportUpgradeButton"));
        m_upgrade->setIconName(QStringLiteral("workspace_premium"));
        // Captured by value, so the offer concerns the project this button was built for even if
        // the selection changes.
        const ProjectModel chosen = *project;
        connect(m_upgrade, &QAbstractButton::clicked, this,
                [this, chosen] { spawn(openSupportOffer(chosen), QStringLiteral("SupportView.openSupportOffer")); });
        layout->addWidget(m_upgrade);
    }
}

void SupportView::rebuildHeader()
{
    QLayout *layout = m_header->layout();
    // The texts sit in a nested layout: their widgets go by parent.
    for (QWidget *old : m_header->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    // The nested text layout is itself an item of this layout and is deleted here too; its labels
    // were dealt with above.
    while (QLayoutItem *item = layout->takeAt(0))
        delete item;
    // The cast holds because the constructor gave the header a QHBoxLayout, which stays through
    // all rebuilds.
    auto *row = static_cast<QHBoxLayout *>(layout);
    row->setContentsMargins(20, 14, 20, 12);
    row->setSpacing(12);
    const bool staff = m_controller.isStaffMode();
    auto *tile = new QLabel(m_header);
    tile->setFixedSize(40, 40);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("QLabel { background: rgba(242,102,35,0.16); border-radius: 10px; }"));
    // Passing the device pixel ratio lets the 22-wide icon stay sharp on high-density screens.
    tile->setPixmap(OrvaneIcons::pixmap(staff ? QStringLiteral("headset_mic") : QStringLiteral("support_agent"), 22,
                                        rgba(OrvaneColors::accent), devicePixelRatioF()));
    row->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = supportLabel(staff ? QStringLiteral("Support desk") : QStringLiteral("Support"), OrvaneColors::text,
                              18, 700, m_header);
    title->setObjectName(QStringLiteral("SupportPageTitle"));
    texts->addWidget(title);
    texts->addWidget(supportLabel(staff ? QStringLiteral("Respond to customer tickets")
                                       : QStringLiteral("Get help for your apps"),
                                 OrvaneColors::mutedText, 12, 500, m_header));
    row->addLayout(texts, 1);
}

// Called at each rebuild, but passes the ids on only when their comma-joined text differs from the
// last one. The same ids in another order count as a change.
void SupportView::watchPresence()
{
    const QStringList ids = m_controller.ticketProjectIds();
    const QString joined = ids.join(QLatin1Char(','));
    if (joined == m_watchedProjects)
        return;
    m_watchedProjects = joined;
    // Stays true from here on and tells the destructor that there is a watch to end.
    m_presenceWatched = true;
    appContainer().read<ControllerProjectEditorPresence>().watchProjectIds(ids);
}

void SupportView::showMessage(const QString &text)
{ showOrvaneSnackBarText(this, text); }

// Asking for the mode already in force does nothing. Otherwise the mode is set first, so that the
// ticket watch starts under the new one.
void SupportView::switchAccessMode(SupportAccessMode target)
{
    if (target == m_controller.accessMode())
        return;
    m_controller.setAccessMode(target);
    m_controller.watchTickets();
}

void SupportView::addPickedFiles(const QList<ChatPickedFile> &files)
{
    if (const std::optional<QString> notice =
            attachPickedFiles(m_pending, files, AppConstant::maxAttachmentsPerMessage))
        showMessage(*notice);
    // Runs with or without a notice, because some files may have been added even when others were
    // left out.
    rebuild();
}

QCoro::Task<void> SupportView::pickAttachments()
{
    QPointer<SupportView> self(this);
    const QList<ChatPickedFile> files = co_await ChatAttachmentHelper::pickFiles();
    // An empty pick ends here, which also keeps a full message from showing its limit notice when
    // nothing was chosen.
    if (!self || files.isEmpty())
        co_return;
    self->addPickedFiles(files);
}

// Pasted paths take the same way as picked files, so the same limit and notices apply.
void SupportView::attachPaths(const QStringList &paths)
{
    const QList<ChatPickedFile> files = ChatAttachmentHelper::pickedFilesFromPaths(paths);
    if (!files.isEmpty())
        addPickedFiles(files);
}

// An unknown id removes nothing; the columns are given their inputs again either way.
void SupportView::removePendingAttachment(const QString &attachmentId)
{
    m_pending.removeIf([&](const ChatPendingAttachmentModel &attachment) { return attachment.id == attachmentId; });
    rebuild();
}

// Sends the composer's text and the pending files to the selected ticket. Both are cleared only
// after success, so a failed message stays in place for another try.
QCoro::Task<void> SupportView::sendMessage()
{
    const std::optional<QString> ticketId = m_controller.selectedTicketId();
    if (!ticketId)
        co_return;
    QPointer<SupportView> self(this);
    ControllerSupport &controller = m_controller;
    // Ticket id, text and files are copied before the wait, so the message goes out as it stood
    // when Send was pressed, even if the user selects another ticket meanwhile.
    const QString body = m_composerText->text();
    const QList<ChatPendingAttachmentModel> attachments = m_pending;
    const std::optional<QString> failure = co_await controller.sendMessage(body, attachments, *ticketId);
    if (!self)
        co_return;
    // A value here is the text of the failure; an empty result means success.
    if (failure) {
        self->showMessage(*failure);
        co_return;
    }
    self->m_pending.clear();
    self->m_composerText->clear();
    self->rebuild();
}

// Premium projects go on to a ticket at once, the others see the offer first. The project is taken
// by value because a coroutine keeps only a reference to a reference parameter, and that could
// dangle after a wait.
QCoro::Task<void> SupportView::handleFirstMessage(ProjectModel project)
{
    if (project.supportTier == SupportTier::premium) {
        co_await ensureTicketAndSend(project, SupportTier::premium);
        co_return;
    }
    co_await openSupportOffer(project);
}

// Leaving the dialog without a selection ends here. Premium for a project on another tier has to
// be paid first, and without payment no ticket is asked for. Any other selection goes on directly.
QCoro::Task<void> SupportView::openSupportOffer(ProjectModel project)
{
    QPointer<SupportView> self(this);
    const std::optional<SupportOfferSelection> selection = co_await showSupportOfferDialog(this, project.name);
    if (!self || !selection)
        co_return;
    if (selection->tier == SupportTier::premium && project.supportTier != SupportTier::premium) {
        const bool paid = co_await self->beginPremiumSupportCheckout(selection->period, project);
        if (!self || !paid)
            co_return;
        // Changes only this coroutine's copy, so that the ticket request carries the tier just
        // paid for.
        project.supportTier = SupportTier::premium;
    }
    co_await self->ensureTicketAndSend(project, selection->tier);
}

// Returns true only when the payment dialog reports payment. While the screen is open, each false
// result comes with a message to the user, so the caller adds none.
QCoro::Task<bool> SupportView::beginPremiumSupportCheckout(BillingPeriod period, ProjectModel project)
{
    QPointer<SupportView> self(this);
    // Without a payments back end nothing is asked: the sentence says why.
    if (!Services::isAnswered(QStringLiteral("createSupportSubscriptionCheckout"))) {
        showMessage(Services::paymentsNotConfiguredText);
        co_return false;
    }
    try {
        // Any period other than yearly is sent as monthly.
        const QString periodText = period == BillingPeriod::yearly ? QStringLiteral("yearly") : QStringLiteral("monthly");
        QCoro::Task<std::optional<QVariantMap>> creating =
            Services::instance().createSupportSubscriptionCheckout(project.uid, project.name, periodText);
        const std::optional<QVariantMap> reply = co_await std::move(creating);
        if (!self)
            co_return false;
        if (!reply) {
            self->showMessage(QStringLiteral("Could not start checkout. Check your connection."));
            co_return false;
        }
        // Two failures are told apart: no reply at all, handled above, and a reply that cannot be
        // turned into a launch.
        const std::optional<TokenCheckoutLaunch> launch = TokenCheckoutLaunch::fromMap(*reply);
        if (!launch) {
            self->showMessage(QStringLiteral("Checkout is unavailable right now. Try again later."));
            co_return false;
        }
        // Counted once there is a checkout to show, so requests that failed above do not count as
        // started.
        appContainer().read<ProductAnalyticsHelper>().checkoutStarted(kPurpose);
        QCoro::Task<bool> paying = HostedCheckout::showHostedCheckoutDialog(QPointer<QWidget>(self.data()), *launch);
        const bool paid = co_await std::move(paying);
        // Payment is counted even if the screen closed meanwhile, since the helper comes from the
        // container. Only the message needs the screen.
        if (paid) {
            appContainer().read<ProductAnalyticsHelper>().checkoutSucceeded(kPurpose);
        } else if (self) {
            self->showMessage(QStringLiteral("Checkout was not completed."));
        }
        co_return paid;
    } catch (const OrvaneCallableException &error) {
        // The service's own sentence is shown if it has one; blank text falls back to a general
        // one.
        const QString text = error.message().trimmed();
        if (self)
            self->showMessage(text.isEmpty() ? QStringLiteral("Could not start checkout. Try again later.") : text);
    } catch (...) {
        // Other exceptions are logged and turned into a general message, so the caller gets false
        // instead of an exception.
        log(QStringLiteral("SupportView.checkout: ") + errorText(std::current_exception()));
        if (self)
            self->showMessage(QStringLiteral("Could not start checkout. Check your connection."));
    }
    // Reached only from the two handlers, as each path through the try block returns by itself.
    co_return false;
}

// Asks the controller for a ticket of this project at the given tier and ends with it selected.
// Without a ticket the selection stays as it was. The composer's text and the pending files are
// not touched here.
QCoro::Task<void> SupportView::ensureTicketAndSend(ProjectModel project, SupportTier tier)
{
    // Taken before the wait and used after it, so no member of this screen is read once it may be
    // gone.
    ControllerSupport &controller = m_controller;
    const std::optional<SupportTicketModel> ticket = co_await controller.ensureTicketForProject(project, tier);
    if (!ticket)
        co_return;
    // Selecting the project first makes the customer's ticket column list the tickets of that
    // project.
    controller.selectProject(project.uid);
    co_await controller.selectTicketAndWait(ticket->id);
}

// Opens a project in the editor, one at a time: an empty id, or an open already under way, returns
// at once. The controller's cached project is used if there is one and asked for otherwise.
QCoro::Task<void> SupportView::openProjectIde(QString projectId)
{
    if (projectId.isEmpty() || m_opening)
        co_return;
    // Set before the first wait, so a second call made during it is turned away by the check
    // above.
    m_opening = true;
    rebuild();
    QPointer<SupportView> self(this);
    ControllerSupport &controller = m_controller;
    // The flag clears whatever happens, and a failure still reaches the caller.
    struct ClearOpening {
        QPointer<SupportView> view;
        ~ClearOpening()
        {
            // The screen may be gone by the time the coroutine ends, and then there is no flag
            // left to clear.
            if (view) {
                view->m_opening = false;
                view->rebuild();
            }
        }
    } clear{self};
    std::optional<ProjectModel> project = controller.projectForId(projectId);
    if (!project)
        project = co_await controller.ensureProject(projectId);
    if (!self)
        co_return;
    if (!project) {
        self->showMessage(QStringLiteral("Could not open this project."));
        co_return;
    }
    const ProjectEditorOpenOutcome outcome = co_await ProjectEditorOpenHelper::openExistingProject(self, *project);
    if (!self)
        co_return;
    // The message and the opened flag are handled separately: an outcome with both shows its text
    // and then moves on to the editor.
    if (outcome.message)
        self->showMessage(*outcome.message);
    if (outcome.opened)
        appContainer().read<ControllerNavigator>().goToProjectEditorView(self);
}

} // namespace orvane
