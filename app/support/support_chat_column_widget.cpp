/*
 * Draws one support conversation, for a customer or for staff, and turns clicks, Enter and pastes
 * into calls on the supplied callbacks or the ticket controller. The constructor builds the
 * composer once; setInputs then replaces what stands above it, reading the controller's current
 * ticket and messages afresh. The same rebuild decides whether the composer shows and takes input,
 * and refreshSendState carries that to the buttons, as it does after text changes. The pointers to
 * the banner, status button, new-message button and message list belong to the latest body and are
 * null while that part is absent.
 */
#include "app/support/support_chat_column_widget.h"

#include "app/ai/composer_bar/ai_composer_chip_pill_widget.h"
#include "app/ai/composer_bar/ai_composer_context_chips_row_widget.h"
#include "app/ai/composer_bar/message_attachment_opener.h"
#include "app/core/locale_date_format.h"
#include "app/core/spawn.h"
#include "app/remote/clipboard_paste_helper.h"
#include "app/support/controller_support.h"
#include "app/support/support_label.h"
#include "app/support/support_ticket_helper.h"
#include "app/support/support_ticket_status.h"
#include "app/ui/field_decoration.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_animated_color.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/orvane_text_field.h"
#include "app/ui/theme_helper.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane {

namespace {

// Writes a colour for a Qt style sheet with alpha on QColor's 0 to 255 scale, so opaque red
// becomes "rgba(255,0,0,255)".
QString rgbaCss(const QColor &color)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: rgba(213,210,208,0.17);"));
    return line;
}

// The composer's frame: tinted and bordered in the accent colour while its
// field has the focus, more faintly under the pointer, easing between them.
class SupportComposerFrame final : public QFrame {
public:
    explicit SupportComposerFrame(QWidget *parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("SupportComposerFrame"));
        setAttribute(Qt::WA_Hover);
        // Both colours ease on their own clocks. A tick only asks for a repaint, and paintEvent
        // then reads whatever value each has reached.
        m_tint.setOnTick([this] { update(); });
        m_border.setOnTick([this] { update(); });
        // Without animation, so a new frame appears at once in its resting colours instead of
        // easing into them.
        retint(false);
    }

    void setFieldFocused(bool focused)
    {
        // The application reports focus moves between other widgets too; returning here keeps
        // those from setting the colour targets again.
        if (focused == m_focused)
            return;
        m_focused = focused;
        retint(true);
    }
    QColor shownBorder() const { return m_border.current(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A one-pixel pen is centred on its path, so the half-pixel inset puts the border on whole
        // pixels: a 100 pixel wide frame is stroked from 0.5 to 99.5 and nothing is cut off at the
        // edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(m_border.current(), 1));
        painter.setBrush(rgba(OrvaneColors::raisedSurface));
        painter.drawRoundedRect(box, 14, 14);
        // The tint is a second pass over the opaque-or-not surface colour, because it is a faint
        // accent meant to blend with what is below it. It needs no pen, or the border would be
        // stroked twice.
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_tint.current());
        painter.drawRoundedRect(box, 14, 14);
    }
    void enterEvent(QEnterEvent *event) override
    {
        QFrame::enterEvent(event);
        m_hovered = true;
        retint(true);
    }
    void leaveEvent(QEvent *event) override
    {
        QFrame::leaveEvent(event);
        m_hovered = false;
        retint(true);
    }

private:
    void retint(bool animate)
    {
        // Focus wins over hover: a focused frame under the pointer gets tint 0.06 and border 0.8,
        // and drops to 0.03 and 0.4 when only the pointer remains. With neither, the tint is fully
        // transparent and the border is the plain hairline.
        const double tint = m_focused ? 0.06 : m_hovered ? 0.03 : 0.0;
        m_tint.setTarget(withAlpha(OrvaneColors::accent, tint), animate);
        m_border.setTarget(m_focused   ? withAlpha(OrvaneColors::accent, 0.8)
                           : m_hovered ? withAlpha(OrvaneColors::accent, 0.4)
                                       : OrvaneColors::hairline,
                           animate);
    }

    bool m_focused = false;
    bool m_hovered = false;
    OrvaneAnimatedColor m_tint{this, SupportChatColumnWidget::kComposerTintMs};
    OrvaneAnimatedColor m_border{this, SupportChatColumnWidget::kComposerTintMs};
};

} // namespace

// The cast holds because buildComposer is the one place that sets m_composerFrame, and it stores a
// SupportComposerFrame. The member is a plain QWidget since that class is known only in this file.
// Without a frame the result is an invalid QColor.
QColor SupportChatColumnWidget::composerFrameBorder() const
{
    return m_composerFrame ? static_cast<SupportComposerFrame *>(m_composerFrame)->shownBorder() : QColor();
}

QString SupportChatColumnWidget::lockBannerText(const QString &holderName)
{
    return holderName + QStringLiteral(" is replying — you can read but not send until they leave this ticket.");
}

SupportChatColumnWidget::SupportChatColumnWidget(ControllerSupport &controller, OrvaneTextController *composerText,
                                                 Actions actions, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_composerText(composerText), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("SupportChatColumn"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The composer outlives the rebuilds, so typing and focus survive
    // arriving messages.
    m_composer = buildComposer(this);
    column->addWidget(m_composer);
    // Typing changes whether there is something to send, so the button state follows each change
    // without a rebuild.
    connect(m_composerText, &OrvaneTextController::changed, this, &SupportChatColumnWidget::refreshSendState);
    // Comes last, because it uses the layout and the composer made above.
    rebuild();
}

// The column does not listen to the controller itself. Changes to its ticket, messages or lock
// show up after the next call here, so the owner must call this for those as well as for changed
// inputs.
void SupportChatColumnWidget::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    rebuild();
}

// Blank text alone cannot go, but an attachment can go without text: "  " with no attachment gives
// false, an empty field with one attachment gives true. A disabled composer gives false whatever
// it holds.
bool SupportChatColumnWidget::canSend() const
{
    return m_composerEnabled &&
           (!m_composerText->text().trimmed().isEmpty() || !m_inputs.pendingAttachments.isEmpty());
}

void SupportChatColumnWidget::rebuild()
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    // The old body is taken out of the layout and hidden at once, so it never shows beside the new
    // one, but is deleted only from the event loop. A rebuild may be running inside a click
    // handler of one of its own buttons, which must stay alive until that handler returns.
    if (m_body) {
        column->removeWidget(m_body);
        m_body->hide();
        m_body->deleteLater();
    }
    m_body = new QWidget(this);
    auto *stack = new QVBoxLayout(m_body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_banner = nullptr;
    m_statusMenu = nullptr;
    m_newMessage = nullptr;
    m_messages = nullptr;

    const bool staff = m_inputs.staffMode;
    const std::optional<QString> &selectedId = m_controller.selectedTicketId();
    const std::optional<SupportTicketModel> ticket = m_controller.selectedTicket();
    bool showComposer = false;
    // The order of these cases matters. A customer without an app is told to pick one even if a
    // ticket is selected, and the case after that can read resolvedProject because this one has
    // ruled out its absence. Staff never need a resolved project.
    if (staff && !selectedId) {
        stack->addWidget(supportEmptyState(QStringLiteral("inbox"), 40, QStringLiteral("Select a ticket"), 16,
                                         QStringLiteral("Pick a conversation from the list to reply."), m_body));
    } else if (!staff && !m_inputs.resolvedProject) {
        stack->addWidget(supportEmptyState(QStringLiteral("chat_bubble_outline"), 40, QStringLiteral("Select an app"), 16,
                                         QStringLiteral("Pick an app from the sidebar to start chatting with support."),
                                         m_body));
    } else if (!staff && !selectedId) {
        QWidget *state = supportEmptyState(QStringLiteral("forum"), 40, QStringLiteral("Start a conversation"), 16,
                                         QStringLiteral("Need help? Message our team and we will get back to you."),
                                         m_body);
        m_newMessage = new OrvaneButton(QStringLiteral("New message"), ThemeHelper::orvaneFilledButtonStyle(), state);
        m_newMessage->setObjectName(QStringLiteral("SupportNewMessageButton"));
        // Copied into the click handler, so the button starts the conversation for the app it was
        // drawn for and does not depend on m_inputs staying as it is.
        const ProjectModel project = *m_inputs.resolvedProject;
        connect(m_newMessage, &QAbstractButton::clicked, this, [this, project] {
            if (m_actions.startConversation)
                m_actions.startConversation(project);
        });
        static_cast<QVBoxLayout *>(state->layout())->insertWidget(4, m_newMessage, 0, Qt::AlignHCenter);
        stack->addWidget(state);
    } else {
        stack->addWidget(buildHeader(m_body));
        // The lock concerns staff replies only, so customers never see the banner. It only
        // explains the state; whether the composer is enabled is asked of the controller
        // separately below.
        if (staff && m_controller.isSupportTicketViewOnly()) {
            m_banner = supportLabel(lockBannerText(m_controller.activeSupportLockHolderName()), OrvaneColors::amber, 12,
                                 600, m_body);
            m_banner->setObjectName(QStringLiteral("SupportLockBanner"));
            m_banner->setWordWrap(true);
            m_banner->setContentsMargins(18, 6, 18, 6);
            stack->addWidget(m_banner);
        }
        stack->addWidget(divider(m_body));
        // The stretch gives the messages the spare height, while header, banner and closed note
        // keep their own.
        stack->addWidget(buildMessageList(m_body), 1);
        // A ticket id can be selected while no ticket is found for it. That counts as not closed,
        // so a customer's composer stays enabled then.
        const bool closed = ticket && ticket->status == SupportTicketStatus::closed;
        if (!staff && closed) {
            auto *note = supportLabel(
                QStringLiteral("This ticket is closed. Ask support to reopen it if you still need help."),
                OrvaneColors::faintText, 12, 500, m_body);
            note->setObjectName(QStringLiteral("SupportClosedNote"));
            note->setContentsMargins(18, 6, 18, 6);
            stack->addWidget(note);
        }
        showComposer = true;
        // A customer is stopped only by a closed ticket, and the composer stays visible but
        // disabled beside the note. For staff the controller alone decides, and a closed status is
        // not checked here.
        m_composerEnabled = staff ? m_controller.canSendStaffReply() : !closed;
    }
    // The empty states hide the composer. Clearing the flag as well keeps canSend, attaching and
    // pasting off, since a draft may still be in the field from an earlier ticket.
    if (!showComposer)
        m_composerEnabled = false;
    // Position 0 keeps the body above the composer, which stays in the layout throughout, and the
    // stretch lets the body take the remaining height.
    column->insertWidget(0, m_body, 1);
    m_composer->setVisible(showComposer);
    // The chips row has no member of its own and is found by type inside the composer. With no
    // pending attachments it is hidden, so it takes no space above the field.
    if (auto *chips = m_composer->findChild<AiComposerContextChipsRowWidget *>()) {
        chips->setItems({}, m_inputs.pendingAttachments);
        chips->setVisible(!m_inputs.pendingAttachments.isEmpty());
    }
    // Must follow the changes to m_composerEnabled and the inputs above, because the buttons are
    // set from both.
    refreshSendState();
}

QWidget *SupportChatColumnWidget::buildHeader(QWidget *parent)
{
    const bool staff = m_inputs.staffMode;
    const std::optional<SupportTicketModel> ticket = m_controller.selectedTicket();
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(18, 12, 14, 10);
    row->setSpacing(10);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    // A missing ticket and a blank subject are treated alike and get the fallback title for the
    // viewer's side.
    QString title = ticket ? ticket->subject.trimmed() : QString();
    if (title.isEmpty())
        title = staff ? QStringLiteral("Support request") : QStringLiteral("Support");
    auto *titleLabel = supportLabel(title, OrvaneColors::text, 15, 700, header);
    titleLabel->setObjectName(QStringLiteral("SupportChatTitle"));
    titleLabel->setWordWrap(true);
    // Bounds a wrapped subject to two lines plus two pixels: with a line spacing of 18 the label
    // is at most 38 high, and further lines are not shown.
    titleLabel->setMaximumHeight(titleLabel->fontMetrics().lineSpacing() * 2 + 2);
    names->addWidget(titleLabel);
    // Staff see which project the request is about and read the status from the menu button;
    // customers, who get no such button, read the status here.
    if (ticket)
        names->addWidget(supportLabel(staff ? ticket->projectName : SupportTicketStatuses::label(ticket->status), OrvaneColors::mutedText, 12, 500,
                                   header));
    row->addLayout(names, 1);
    // Without a ticket there is no status to show or change, so m_statusMenu stays null, as it
    // does for customers.
    if (staff && ticket) {
        auto *open = new OrvaneButton(QStringLiteral("Open IDE"), ThemeHelper::orvaneOutlinedButtonStyle(), header);
        open->setIconName(QStringLiteral("code"));
        connect(open, &QAbstractButton::clicked, this, [this] {
            if (m_actions.openSelectedProject)
                m_actions.openSelectedProject();
        });
        row->addWidget(open, 0, Qt::AlignTop);
        m_statusMenu = new OrvaneButton(SupportTicketStatuses::label(ticket->status), ThemeHelper::orvaneOutlinedButtonStyle(), header);
        m_statusMenu->setObjectName(QStringLiteral("SupportStatusMenu"));
        m_statusMenu->setIconName(QStringLiteral("arrow_drop_down"));
        m_statusMenu->setToolTip(QStringLiteral("Change status"));
        connect(m_statusMenu, &QAbstractButton::clicked, this, &SupportChatColumnWidget::openStatusMenu);
        row->addWidget(m_statusMenu, 0, Qt::AlignTop);
    }
    return header;
}

void SupportChatColumnWidget::openStatusMenu()
{
    const std::optional<SupportTicketModel> ticket = m_controller.selectedTicket();
    if (!ticket || !m_statusMenu)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("SupportStatusMenuItems"));
    for (const auto &[text, status] : SupportTicketHelper::statusActionsFor(ticket->status)) {
        QAction *action = menu.addAction(text);
        // The target and ticket id are copied now, so the change goes to the ticket the menu was
        // opened for, even if the selection moves on while the menu is open.
        const SupportTicketStatus target = status;
        const QString ticketId = ticket->id;
        QPointer<SupportChatColumnWidget> self(this);
        connect(action, &QAction::triggered, this, [self, target, ticketId] {
            if (!self)
                return;
            // The coroutine lambda captures nothing and takes its values as parameters. Parameters
            // are copied into the coroutine's frame and last across the wait, whereas captures
            // would live in this temporary lambda and be gone once it is resumed.
            spawn([](QPointer<SupportChatColumnWidget> column, SupportTicketStatus to, QString id) -> QCoro::Task<void> {
                ControllerSupport &controller = column->m_controller;
                const std::optional<QString> failure = co_await controller.updateTicketStatus(to, id);
                // The column may have been destroyed during the wait, so its pointer is checked
                // again before its actions are used. A returned text is the reason for the
                // failure; no text means there is nothing to report.
                if (failure && column && column->m_actions.notify)
                    column->m_actions.notify(*failure);
            }(self, target, ticketId), QStringLiteral("SupportChatColumn.updateTicketStatus"));
        });
    }
    // Opens at the button's lower left corner and blocks in a local event loop until the menu
    // closes, so other events are handled meanwhile.
    menu.exec(m_statusMenu->mapToGlobal(QPoint(0, m_statusMenu->height())));
}

// Returns either the scroll area or an empty state, and sets m_messages only for the former.
QWidget *SupportChatColumnWidget::buildMessageList(QWidget *parent)
{
    const bool staff = m_inputs.staffMode;
    QList<SupportMessageModel> shown;
    for (const SupportMessageModel &message : m_controller.messages()) {
        // A message that does not say whether it is for staff counts as visible to customers; only
        // an explicit true hides it from them.
        if (staff || !message.staffOnly.value_or(false))
            shown.append(message);
    }
    // Tested after the filter: a customer whose ticket holds nothing but staff notes gets the
    // greeting, not an empty list.
    if (shown.isEmpty()) {
        return staff ? supportEmptyState(QStringLiteral("chat_bubble_outline"), 40, QStringLiteral("No messages yet"), 16,
                                       QStringLiteral("Send a reply when the customer writes in."), parent)
                     : supportEmptyState(QStringLiteral("emoji_people"), 40, QStringLiteral("Say hello"), 16,
                                       QStringLiteral("Send your first message and our team will respond."), parent);
    }
    m_messages = new QScrollArea(parent);
    m_messages->setObjectName(QStringLiteral("SupportMessageList"));
    m_messages->setFrameShape(QFrame::NoFrame);
    // Lets the list take the viewport's width. The rows are aligned left and right within it, so
    // at its own smaller width customer messages would not reach the right edge.
    m_messages->setWidgetResizable(true);
    m_messages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    OrvaneFocusRing::leaveOutOfTabOrder(m_messages);
    m_messages->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget(m_messages);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(18, 14, 18, 14);
    rows->setSpacing(10);
    for (const SupportMessageModel &message : std::as_const(shown)) {
        // The checklist card is for staff. In the customer's view such a message, if it passes the
        // filter, is drawn as an ordinary row.
        if (staff && message.isDeployOrderPaidBriefing())
            rows->addWidget(buildBriefing(message, list), 0, Qt::AlignLeft);
        else
            rows->addWidget(buildMessageRow(message, list), 0, message.isStaff ? Qt::AlignLeft : Qt::AlignRight);
    }
    // Takes the spare height, so a few messages sit together at the top instead of spreading over
    // the column.
    rows->addStretch(1);
    // Set after the list has its layout and rows, as QScrollArea requires the layout to be in
    // place first. The scroll area owns the list from here.
    m_messages->setWidget(list);
    return m_messages;
}

// Stacks sender and time, attachment pills and text bubble on the sender's side. Pills and bubble
// are each left out when the message has none, so a message with only a file shows no empty
// bubble.
QWidget *SupportChatColumnWidget::buildMessageRow(const SupportMessageModel &message, QWidget *parent)
{
    const Qt::Alignment side = message.isStaff ? Qt::AlignLeft : Qt::AlignRight;
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("SupportMessage-") + message.id);
    row->setMaximumWidth(kBubbleWidth);
    auto *stack = new QVBoxLayout(row);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    auto *meta = supportLabel(SupportMessageDisplayHelper::senderLabel(m_inputs.staffMode, message) +
                               QStringLiteral(" · ") + LocaleDateFormat::format("jm", message.createdAt.toDateTime()),
                           OrvaneColors::faintText, 11, 500, row);
    meta->setObjectName(QStringLiteral("SupportMessageMeta"));
    stack->addWidget(meta, 0, side);
    if (!message.attachments.isEmpty()) {
        auto *pills = new QWidget(row);
        auto *wrap = new QHBoxLayout(pills);
        wrap->setContentsMargins(0, 0, 0, 0);
        wrap->setSpacing(6);
        for (const MessageAttachmentModel &attachment : message.attachments) {
            AiComposerChipPillOptions options;
            // Lowercased so the type matches in any case. "Image/PNG" gets the image icon,
            // "video/mp4" the video icon, and "image/svg+xml" the plain file icon despite its
            // prefix, like all other types.
            const QString mime = attachment.mimeType.toLower();
            options.icon = mime.startsWith(QStringLiteral("image/")) && mime != QStringLiteral("image/svg+xml")
                               ? QStringLiteral("image")
                           : mime.startsWith(QStringLiteral("video/")) ? QStringLiteral("videocam")
                                                                       : QStringLiteral("attach_file");
            options.label = attachment.fileName;
            options.tooltip = attachment.fileName;
            options.colors = AiComposerChipPillWidget::attachmentColors();
            QPointer<QWidget> self(this);
            // The attachment is copied into the handler because the message list these rows are
            // built from is local to buildMessageList and gone by the time of a tap.
            options.onTap = [self, attachment] {
                if (self)
                    spawn(MessageAttachmentOpener::open(self, attachment.fileName, attachment.mimeType,
                                                        attachment.storageUrl),
                          QStringLiteral("SupportChatColumn.openAttachment"));
            };
            auto *pill = new AiComposerChipPillWidget(options, pills);
            pill->setObjectName(QStringLiteral("SupportMessageAttachment"));
            wrap->addWidget(pill);
        }
        stack->addWidget(pills, 0, side);
    }
    if (!message.body.trimmed().isEmpty()) {
        auto *bubble = supportLabel(message.body, OrvaneColors::text, 13, 400, row);
        bubble->setObjectName(QStringLiteral("SupportMessageBody"));
        bubble->setWordWrap(true);
        // Shows the body as typed: "<b>hi</b>" keeps its tags instead of turning bold. The width
        // measured below is that of the raw characters, so it fits only this format.
        bubble->setTextFormat(Qt::PlainText);
        bubble->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        bubble->setContentsMargins(12, 8, 12, 8);
        // Qt sizes a wrapping label for a short text at a quarter of a line,
        // which wraps it and cuts its second line: the bubble takes the
        // width of its longest line, up to its bound.
        int longest = 0;
        for (const QString &line : message.body.split(QLatin1Char('\n')))
            longest = std::max(longest, bubble->fontMetrics().horizontalAdvance(line));
        const QMargins margins = bubble->contentsMargins();
        // With the 12 pixel side margins, a longest line of 200 gives 200 + 24 + 1 = 225, while
        // one of 600 gives 625 and is held to 480, where the text wraps.
        const int width = std::min(longest + margins.left() + margins.right() + 1, int(kBubbleWidth));
        bubble->setMinimumWidth(width);
        // The rows line up by their hints, which ignore the height a width
        // needs: the bubble asks for the height of its narrowest layout.
        bubble->setMinimumHeight(bubble->heightForWidth(width));
        const QColor fill = message.isStaff ? rgba(OrvaneColors::raisedSurface)
                                            : withAlphaColor(OrvaneColors::accent, 0.22);
        // The later corner rule overrides the general radius for one corner, so the bubble's
        // nearly square corner points to the sender's side: bottom left for staff, bottom right
        // for customers.
        bubble->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 12px; %2 }")
                                  .arg(rgbaCss(fill),
                                       message.isStaff ? QStringLiteral("border-bottom-left-radius: 3px;")
                                                       : QStringLiteral("border-bottom-right-radius: 3px;")));
        stack->addWidget(bubble, 0, side);
    }
    return row;
}

// The card shows the time and the task list but not the message body, so text kept only in the
// body is not visible to staff here.
QWidget *SupportChatColumnWidget::buildBriefing(const SupportMessageModel &message, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("SupportDeployBriefing"));
    card->setMaximumWidth(kBriefingWidth);
    // The selector names the card, so the fill and border apply to it alone; a bare rule would
    // also be inherited by the labels inside.
    card->setStyleSheet(QStringLiteral("#SupportDeployBriefing { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(rgbaCss(rgba(OrvaneColors::raisedSurface)), rgbaCss(rgba(OrvaneColors::hairline))));
    auto *stack = new QVBoxLayout(card);
    stack->setContentsMargins(14, 12, 14, 12);
    stack->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    auto *paid = supportLabel(QStringLiteral("Paid"), 0xFF34D399, 10, 800, card);
    paid->setContentsMargins(6, 2, 6, 2);
    paid->setStyleSheet(QStringLiteral("QLabel { background: rgba(52,211,153,0.16); border-radius: 6px; }"));
    top->addWidget(paid);
    top->addWidget(supportLabel(QStringLiteral("Deploy order — staff checklist"), OrvaneColors::text, 13, 700, card), 1);
    top->addWidget(supportLabel(LocaleDateFormat::format("jm", message.createdAt.toDateTime()), OrvaneColors::faintText,
                             11, 500, card));
    stack->addLayout(top);
    for (int i = 0; i < message.staffTasks.size(); ++i) {
        // Tasks are counted from 1 for the reader: the entry at index 0 gets "1. " in front.
        auto *task = supportLabel(QString::number(i + 1) + QStringLiteral(". ") + message.staffTasks[i],
                               OrvaneColors::mutedText, 12, 400, card);
        task->setTextFormat(Qt::PlainText);
        task->setWordWrap(true);
        task->setTextInteractionFlags(Qt::TextSelectableByMouse);
        stack->addWidget(task);
    }
    return card;
}

// Called once, from the constructor. The handlers set here read m_actions, m_inputs and
// m_composerEnabled when they run, so they follow later rebuilds without being connected again.
QWidget *SupportChatColumnWidget::buildComposer(QWidget *parent)
{
    auto *outer = new QWidget(parent);
    auto *margin = new QVBoxLayout(outer);
    margin->setContentsMargins(14, 8, 14, 14);
    auto *frame = new SupportComposerFrame(outer);
    m_composerFrame = frame;
    margin->addWidget(frame);
    auto *stack = new QVBoxLayout(frame);
    stack->setContentsMargins(10, 8, 10, 8);
    stack->setSpacing(6);
    // Starts empty; rebuild fills it. Removing a chip only reports its id, and the pending list
    // changes when the owner passes a new one to setInputs.
    auto *chips = new AiComposerContextChipsRowWidget({}, [this](const QString &attachmentId) {
        if (m_actions.removeAttachment)
            m_actions.removeAttachment(attachmentId);
    }, frame);
    chips->setVisible(false);
    stack->addWidget(chips);

    m_field = new OrvaneTextField(m_composerText, frame);
    m_field->setObjectName(QStringLiteral("SupportComposerField"));
    FieldDecoration decoration;
    decoration.hintText = QStringLiteral("Type a message…");
    m_field->setDecoration(decoration).setMinLines(1).setMaxLines(4).setSubmitOnEnter(true);
    m_field->setOnPasteIntercept([this] { return handleClipboardPaste(); });
    connect(m_field, &OrvaneTextField::submitted, this, [this] {
        // Enter sends only what may go; otherwise it does nothing.
        if (canSend() && m_actions.send)
            m_actions.send();
    });
    stack->addWidget(m_field);
    QPointer<SupportComposerFrame> framed(frame);
    QPointer<OrvaneTextField> field(m_field);
    // The frame is the connection's context, so the connection ends with it. The field counts as
    // focused when it or a widget inside it has the focus; when the application loses focus, "now"
    // is null and the tint eases out.
    connect(qApp, &QApplication::focusChanged, frame, [framed, field](QWidget *, QWidget *now) {
        if (framed && field)
            framed->setFieldFocused(now && (now == field || field->isAncestorOf(now)));
    });

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(6);
    m_attach = new OrvaneButton(QString(), ThemeHelper::orvaneOutlinedButtonStyle(), frame);
    m_attach->setObjectName(QStringLiteral("SupportAttachButton"));
    m_attach->setIconName(QStringLiteral("attach_file"));
    m_attach->setToolTip(QStringLiteral("Attach file"));
    m_attach->setAccessibleName(QStringLiteral("Attach file"));
    connect(m_attach, &QAbstractButton::clicked, this, [this] {
        // Attaching needs only an enabled composer, not text, since a file may be the whole
        // message.
        if (m_composerEnabled && m_actions.pickAttachments)
            m_actions.pickAttachments();
    });
    bottom->addWidget(m_attach);
    bottom->addStretch(1);
    m_send = new OrvaneButton(QString(), ThemeHelper::orvaneFilledButtonStyle(), frame);
    m_send->setObjectName(QStringLiteral("SupportSendButton"));
    m_send->setIconName(QStringLiteral("arrow_upward"));
    m_send->setToolTip(QStringLiteral("Send"));
    m_send->setAccessibleName(QStringLiteral("Send"));
    connect(m_send, &QAbstractButton::clicked, this, [this] {
        if (canSend() && m_actions.send)
            m_actions.send();
    });
    bottom->addWidget(m_send);
    stack->addLayout(bottom);
    return outer;
}

// Attach follows the composer alone, send also needs content: an enabled but empty composer has
// attach on and send off, a locked one has both off whatever the draft holds.
void SupportChatColumnWidget::refreshSendState()
{
    if (m_attach)
        m_attach->setEnabled(m_composerEnabled);
    if (m_send)
        m_send->setEnabled(canSend());
}

// True tells the field that the paste was taken as files; false means nothing was taken, because
// the composer is disabled or the clipboard gave no paths.
QCoro::Task<bool> SupportChatColumnWidget::handleClipboardPaste()
{
    if (!m_composerEnabled)
        co_return false;
    QPointer<SupportChatColumnWidget> self(this);
    const QStringList paths = co_await ClipboardPasteHelper::readAttachmentPaths();
    // The column can be destroyed while the clipboard is read, so nothing of it may be touched
    // before this check, and later access goes through the checked pointer.
    if (!self || paths.isEmpty())
        co_return false;
    if (self->m_actions.pastePaths)
        self->m_actions.pastePaths(paths);
    co_return true;
}

} // namespace orvane
