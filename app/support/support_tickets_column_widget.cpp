/*
 * Shows the support ticket list for staff or for a customer, with a header, one tile per ticket
 * and loading on scroll. setInputs stores the data and calls rebuild, which replaces the header
 * and the whole list body instead of updating rows. Loading flags and the status filter are read
 * from the controller during the rebuild, so a change in them shows after the next one. Clicks go
 * back to the controller, while scroll bar and wheel events lead to requestMore and requestReload,
 * which limit how often they call it.
 */
#include "app/support/support_tickets_column_widget.h"

#include "app/core/clock.h"
#include "app/core/locale_date_format.h"
#include "app/core/spawn.h"
#include "app/project/dashboard/project_icon_widget.h"
#include "app/project/project_editor_presence_eye_widget.h"
#include "app/support/controller_support.h"
#include "app/support/support_label.h"
#include "app/support/support_ticket_status.h"
#include "app/support/support_ticket_unread_badge.h"
#include "app/support/support_tile_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_logo_placeholder.h"
#include "app/ui/orvane_option_chip.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/orvane_skeleton.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace orvane {

namespace {

// The parent must not be null, since its pixel ratio decides the pixmap's resolution. The label
// ignores the mouse so that a click on it reaches the tile below.
QLabel *iconLabel(const QString &name, double size, QRgb color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(OrvaneIcons::pixmap(name, size, rgba(color), parent->devicePixelRatioF()));
    label->setFixedSize(int(size), int(size));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QRgb statusTone(SupportTicketStatus status)
{
    switch (status) {
    case SupportTicketStatus::open:
        return OrvaneColors::accent;
    case SupportTicketStatus::inProgress:
        return 0xFFD8DEE9;
    case SupportTicketStatus::resolved:
        return 0xFF34D399;
    case SupportTicketStatus::closed:
        return 0xFF8A8F98;
    }
    return OrvaneColors::mutedText;
}

QLabel *chipLabel(const QString &text, QRgb tone, QWidget *parent)
{
    auto *chip = supportLabel(text, tone, 10, 700, parent);
    chip->setContentsMargins(6, 2, 6, 2);
    const QColor fill = withAlphaColor(tone, 0.16);
    chip->setStyleSheet(QStringLiteral("QLabel { background: rgba(%1,%2,%3,%4); border-radius: 6px; }")
                            .arg(fill.red())
                            .arg(fill.green())
                            .arg(fill.blue())
                            .arg(fill.alpha()));
    return chip;
}

// Text of nothing but spaces counts as empty and gives the fallback; other text comes back without
// its outer spaces.
QString trimmedOr(const QString &text, const QString &fallback)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

} // namespace

// Sets up the empty scroll area and its signals; the header and the rows don't exist until rebuild
// runs.
SupportTicketsColumnWidget::SupportTicketsColumnWidget(ControllerSupport &controller, Actions actions,
                                                       QWidget *parent)
    : QWidget(parent), m_controller(controller), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("SupportTicketsColumn"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("SupportTicketsScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    // At the very top a wheel turn doesn't move the bar, so valueChanged stays silent. The filter
    // on the viewport is what notices such a pull.
    m_scroll->viewport()->installEventFilter(this);
    QScrollBar *bar = m_scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { onScrollUpdate(value, bar->maximum()); });
    column->addWidget(m_scroll, 1);
    setFixedWidth(kClientWidth);
}

void SupportTicketsColumnWidget::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    // Staff and customer columns differ in width, and the mode can change with any new inputs.
    setFixedWidth(m_inputs.staffMode ? kStaffWidth : kClientWidth);
    rebuild();
}

// A ticket carries one counter per side: unreadCount for staff, ownerUnreadCount for the customer.
qint64 SupportTicketsColumnWidget::unreadCountFor(const SupportTicketModel &ticket, bool staffMode)
{
    return staffMode ? ticket.unreadCount : ticket.ownerUnreadCount;
}

QString SupportTicketsColumnWidget::formatTime(const QDateTime &time, const QDateTime &now)
{
    // Counts full 24-hour spans, not calendar days, and the division drops the remainder. 23 hours
    // give 0 and show the time, 30 hours give 1 and show the weekday, 7 full days show month and
    // day. A time ahead of now also lands in the first case.
    const qint64 days = time.toLocalTime().msecsTo(now.toLocalTime()) / (24LL * 60 * 60 * 1000);
    if (days <= 0)
        return LocaleDateFormat::format("jm", time);
    if (days <= 6)
        return LocaleDateFormat::format("E", time);
    return LocaleDateFormat::format("MMMd", time);
}

void SupportTicketsColumnWidget::rebuild()
{
    // The cast relies on the constructor having installed a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(layout());
    if (m_header) {
        column->removeWidget(m_header);
        // deleteLater waits for the event loop, so the old header is hidden at once. Deleting it
        // directly could destroy a filter chip that is still handling its click.
        m_header->hide();
        m_header->deleteLater();
    }
    m_header = buildHeader();
    column->insertWidget(0, m_header);

    // The scroll position stays across rebuilds: the bar keeps its value
    // while its content is replaced.
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int keptOffset = bar->value();
    // The old tiles die with the old body, so their pointers are dropped before new ones are
    // added.
    m_rows.clear();
    auto *body = new QWidget;
    body->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(body);
    rows->setContentsMargins(10, 10, 10, 10);
    rows->setSpacing(8);
    const bool staff = m_inputs.staffMode;
    // The skeleton stands in just while there is nothing to show; during a reload with tickets
    // present the current rows stay visible.
    if (m_controller.isLoadingTickets() && m_inputs.tickets.isEmpty()) {
        rows->addWidget(new OrvaneSkeletonList(6, 52, body));
        rows->addStretch(1);
    } else if (m_inputs.tickets.isEmpty()) {
        QString title = staff ? QStringLiteral("No tickets") : QStringLiteral("No conversations");
        // Staff get a different text when a status filter is set, because an empty list then
        // doesn't mean that no tickets exist.
        QString text = !staff                          ? QStringLiteral("Start a new message to get help.")
                       : m_controller.statusFilter() ? QStringLiteral("No tickets match this status.")
                                                     : QStringLiteral("New customer tickets will appear here.");
        rows->addWidget(supportEmptyState(QStringLiteral("inbox"), 32, title, 14, text, body), 1);
    } else {
        for (const SupportTicketModel &ticket : std::as_const(m_inputs.tickets))
            rows->addWidget(buildRow(ticket, body));
        if (m_controller.isLoadingMoreTickets())
            rows->addWidget(new OrvaneBusyMark(16, body), 0, Qt::AlignHCenter);
        // Takes up the spare height, so a few rows stay together at the top.
        rows->addStretch(1);
    }
    // setWidget would delete the current body on the spot. Taking it out first passes ownership to
    // this method, which can defer the deletion until a row's click handler has returned. On the
    // first build there is no old body.
    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(body);
    if (old)
        old->deleteLater();
    // Restoring the offset is not a scroll of the user's.
    {
        const QSignalBlocker blocker(bar);
        bar->setValue(keptOffset);
    }
}

QWidget *SupportTicketsColumnWidget::buildHeader()
{
    auto *header = new QWidget(this);
    auto *stack = new QVBoxLayout(header);
    stack->setContentsMargins(14, 12, 14, 10);
    stack->setSpacing(8);
    const bool staff = m_inputs.staffMode;
    // A customer without a resolved project gets a faint title; staff work across projects and are
    // never dimmed.
    const bool dim = !staff && !m_inputs.resolvedProject;
    stack->addWidget(supportLabel(staff ? QStringLiteral("Tickets") : QStringLiteral("Conversations"),
                                 dim ? OrvaneColors::faintText : OrvaneColors::text, 15, 700, header));
    if (staff) {
        auto *chips = new QWidget(header);
        auto *row = new QHBoxLayout(chips);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        const std::optional<SupportTicketStatus> current = m_controller.statusFilter();
        // No value stands for "All" and comes first.
        QList<std::optional<SupportTicketStatus>> filters{std::nullopt, SupportTicketStatus::open,
                                                          SupportTicketStatus::inProgress,
                                                          SupportTicketStatus::resolved, SupportTicketStatus::closed};
        for (const auto &filter : filters) {
            OrvaneOptionChip::Options options;
            options.label = filter ? SupportTicketStatuses::label(*filter) : QStringLiteral("All");
            // Two empty optionals compare equal, so "All" is marked when the controller has no
            // filter.
            options.selected = filter == current;
            options.insets = QMarginsF(8, 5, 8, 5);
            // The filter is captured by copy, because the loop variable refers into a list that is
            // gone when the chip is clicked.
            auto *chip = new OrvaneOptionChip(options, [this, filter] {
                m_controller.setStatusFilter(filter);
            }, chips);
            chip->setObjectName(QStringLiteral("SupportFilterChip-") + options.label);
            row->addWidget(chip);
        }
        row->addStretch(1);
        auto *strip = new QScrollArea(header);
        strip->setFrameShape(QFrame::NoFrame);
        strip->setWidgetResizable(true);
        strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        strip->setFocusPolicy(Qt::NoFocus);
        // A resizable scroll area would otherwise squeeze the chips into the column's width. With
        // their natural width as minimum, the strip scrolls sideways instead.
        chips->setMinimumWidth(chips->sizeHint().width());
        strip->setWidget(chips);
        strip->viewport()->setAutoFillBackground(false);
        strip->setFixedHeight(chips->sizeHint().height() + 4);
        stack->addWidget(strip);
    }
    auto *divider = new QFrame(header);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: rgba(213,210,208,0.17);"));
    stack->addWidget(divider);
    return header;
}

// Builds one tile and adds it to m_rows. Staff see the project, the presence eye, the premium chip
// and who is replying; a customer sees a forum icon beside the subject.
QWidget *SupportTicketsColumnWidget::buildRow(const SupportTicketModel &ticket, QWidget *parent)
{
    const bool staff = m_inputs.staffMode;
    const bool selected = m_inputs.selectedTicketId && *m_inputs.selectedTicketId == ticket.id;
    const qint64 unread = unreadCountFor(ticket, staff);
    auto *tile = new SupportTileButton(selected, parent);
    tile->setObjectName(QStringLiteral("SupportTicketRow-") + ticket.id);
    auto *stack = new QVBoxLayout(tile);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->setSpacing(6);

    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    const QString subject =
        trimmedOr(ticket.subject, staff ? QStringLiteral("Support request") : QStringLiteral("Support conversation"));
    auto *subjectLabel = supportLabel(subject, OrvaneColors::text, 13, unread > 0 ? 800 : 600, tile);
    subjectLabel->setObjectName(QStringLiteral("SupportTicketSubject"));
    subjectLabel->setWordWrap(true);
    // Caps the wrapped subject at two lines plus 2 pixels: with a line spacing of 16 that is 34.
    // Longer text is cut off by the label's edge.
    subjectLabel->setMaximumHeight(subjectLabel->fontMetrics().lineSpacing() * 2 + 2);
    if (staff) {
        // The controller's project is preferred and the list from the inputs is searched next. If
        // both fail, the tile falls back to the placeholder logo and the project name stored in
        // the ticket.
        std::optional<ProjectModel> project = m_controller.projectForId(ticket.projectId);
        if (!project) {
            for (const ProjectModel &candidate : std::as_const(m_inputs.projects)) {
                if (candidate.uid == ticket.projectId) {
                    project = candidate;
                    break;
                }
            }
        }
        QWidget *icon = project ? static_cast<QWidget *>(new ProjectIconWidget(*project, 36, tile))
                                : static_cast<QWidget *>(new OrvaneLogoPlaceholder(36, std::nullopt, OrvaneLogoPlaceholder::defaultAssetPath(), tile));
        // Lets clicks on the icon select the ticket. The eye further down doesn't get this flag,
        // as it has an action of its own.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        head->addWidget(icon, 0, Qt::AlignTop);
        auto *names = new QVBoxLayout;
        names->setSpacing(2);
        names->addWidget(supportLabel(project ? project->name : ticket.projectName, OrvaneColors::faintText, 11, 500,
                                     tile));
        names->addWidget(subjectLabel);
        head->addLayout(names, 1);
        const QString projectId = ticket.projectId;
        auto *eye = new ProjectEditorPresenceEyeWidget(projectId, [this, projectId] {
            // The action is optional, so it is tested at click time.
            if (m_actions.openProject)
                m_actions.openProject(projectId);
        }, tile);
        head->addWidget(eye, 0, Qt::AlignTop);
    } else {
        head->addWidget(iconLabel(QStringLiteral("forum"), 18, selected ? OrvaneColors::accent : OrvaneColors::mutedText,
                                  tile),
                        0, Qt::AlignTop);
        head->addWidget(subjectLabel, 1);
    }
    stack->addLayout(head);

    auto *status = new QHBoxLayout;
    status->setSpacing(6);
    status->addWidget(chipLabel(SupportTicketStatuses::label(ticket.status), statusTone(ticket.status), tile));
    if (staff && ticket.tier == SupportTier::premium)
        status->addWidget(chipLabel(QStringLiteral("Premium"), OrvaneColors::amber, tile));
    status->addStretch(1);
    if (unread > 0) {
        // One unread message shows as a dot and two or more as a pill with the count.
        auto *badge = new SupportTicketUnreadBadge(unread, unread == 1, tile);
        badge->setObjectName(QStringLiteral("SupportTicketUnread"));
        badge->setAttribute(Qt::WA_TransparentForMouseEvents);
        status->addWidget(badge);
    }
    // A ticket without messages shows no time; updatedAt isn't used in its place.
    if (ticket.lastMessageAt) {
        auto *time = supportLabel(formatTime(ticket.lastMessageAt->toDateTime(), Clock::instance().now()),
                                 OrvaneColors::faintText, 11, 500, tile);
        time->setObjectName(QStringLiteral("SupportTicketTime"));
        status->addWidget(time);
    }
    stack->addLayout(status);

    // Shows the holder's name as stored in the ticket. The model has no heartbeat, so the lock's
    // age plays no part here.
    if (staff && ticket.supportLockDisplayName && !ticket.supportLockDisplayName->isEmpty()) {
        auto *replying = supportLabel(QStringLiteral("Replying · ") + *ticket.supportLockDisplayName,
                                     OrvaneColors::amber, 11, 600, tile);
        replying->setObjectName(QStringLiteral("SupportTicketReplying"));
        stack->addWidget(replying);
    }
    if (ticket.lastMessagePreview && !ticket.lastMessagePreview->isEmpty()) {
        auto *preview = supportLabel(*ticket.lastMessagePreview, unread > 0 ? OrvaneColors::text : OrvaneColors::mutedText,
                                    12, unread > 0 ? 600 : 400, tile);
        preview->setWordWrap(true);
        preview->setMaximumHeight(preview->fontMetrics().lineSpacing() * 2 + 2);
        stack->addWidget(preview);
    }
    tile->setAccessibleName(subject);
    // The id is copied because the ticket reference points into the inputs, which a later
    // setInputs replaces.
    const QString id = ticket.id;
    connect(tile, &QAbstractButton::clicked, this, [this, id] {
        m_controller.selectTicket(id);
    });
    m_rows.append(tile);
    return tile;
}

void SupportTicketsColumnWidget::onScrollUpdate(int offset, int maxOffset)
{
    // Also true for a list too short to scroll, where both offsets are 0.
    if (offset >= maxOffset - kNearEnd)
        requestMore();
    // Asks for a jump to the top within one update: going from 40 to 5 reloads, while 40, 20, 5
    // doesn't, since the offset before 5 was 20. Small movements near the top thus cause no
    // reload.
    if (offset <= 8 && m_lastOffset > 24)
        requestReload();
    // Stored last, because the check above needs the previous offset.
    m_lastOffset = offset;
}

void SupportTicketsColumnWidget::onOverscrollTop()
{
    if (m_scroll->verticalScrollBar()->value() <= 0)
        requestReload();
}

void SupportTicketsColumnWidget::requestMore()
{
    // These tests come before the time stamp, so a refused request doesn't use up the waiting time
    // for the next one.
    if (!m_controller.hasMoreTickets() || m_controller.isLoadingTickets() || m_controller.isLoadingMoreTickets() ||
        m_controller.isReloadingFromTop())
        return;
    const qint64 now = Clock::instance().nowMs();
    // With no earlier request the optional is empty and the call goes through. A gap of exactly
    // kLoadMoreSpacingMs is enough.
    if (m_lastLoadMoreMs && now - *m_lastLoadMoreMs < kLoadMoreSpacingMs)
        return;
    m_lastLoadMoreMs = now;
    spawn(m_controller.loadMoreTickets(), QStringLiteral("SupportTicketsColumn.loadMoreTickets"));
}

// Both the jump to the top and the wheel pull end here and share one time stamp, so together they
// start at most one reload per kReloadSpacingMs.
void SupportTicketsColumnWidget::requestReload()
{
    const qint64 now = Clock::instance().nowMs();
    if (m_lastReloadMs && now - *m_lastReloadMs < kReloadSpacingMs)
        return;
    m_lastReloadMs = now;
    spawn(m_controller.reloadTicketsFromTop(), QStringLiteral("SupportTicketsColumn.reloadTicketsFromTop"));
}

bool SupportTicketsColumnWidget::eventFilter(QObject *watched, QEvent *event)
{
    // A pull past the top: an upward wheel while the list stands at its top.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        if (wheel->angleDelta().y() > 0 && m_scroll->verticalScrollBar()->value() <= 0)
            onOverscrollTop();
    }
    // The wheel event is observed, not consumed, so normal scrolling goes on.
    return QWidget::eventFilter(watched, event);
}

} // namespace orvane
