/*
 * Shows one roadmap item as a scrolling page and runs the votes, opinions, status changes and
 * deletion started from it. The controller holds the item; its change signal and the comment
 * stream both lead to scheduleRebuild, which queues one rebuild that draws the page anew from
 * current data. Only the opinion field and its post button survive a rebuild, so they are made in
 * the constructor before the first one. Actions run as coroutines that hold a QPointer to the view
 * and check it after each wait, because the view may be gone by then. Their busy flags are
 * members, so a rebuild in the middle of an action still draws the right state.
 */
#include "app/roadmap/roadmap_item_detail_view.h"

#include "app/ai/composer_bar/chat_attachment_image_viewer_widget.h"
#include "app/ai/composer_bar/message_attachment_opener.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/locale_date_format.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/url_launcher.h"
#include "app/remote/chat_attachment_helper.h"
#include "app/remote/chat_attachment_preview_source.h"
#include "app/roadmap/controller_roadmap.h"
#include "app/roadmap/roadmap_body_form_helper.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_snack_bar_text.h"
#include "app/ui/theme_helper.h"
#include "app/ui/theme_values.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

namespace orvane {

namespace {

// Item text comes from users, so plain text is forced to keep QLabel from reading it as markup.
// With selectable set, the reader can mark the text with the mouse and copy it.
QLabel *detailLabel(const QString &text, double pixels, int weight, QRgb color, QWidget *parent, bool selectable = false)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(orvaneFont(pixels, weight));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(color).name(QColor::HexArgb)));
    if (selectable)
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// Only exactly one takes the singular: 0 gives "0 Opinions", 1 gives "1 Opinion", 2 gives "2
// Opinions".
QString RoadmapItemDetailView::opinionsHeading(qsizetype count)
{
    return count == 1 ? QStringLiteral("1 Opinion") : QString::number(count) + QStringLiteral(" Opinions");
}

RoadmapItemDetailView::RoadmapItemDetailView(ControllerRoadmap &controller, QString itemId, QString backLabel,
                                             std::function<void()> onBack, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_itemId(std::move(itemId)), m_backLabel(std::move(backLabel)),
      m_onBack(std::move(onBack))
{
    setObjectName(QStringLiteral("RoadmapItemDetailView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Tab goes from card to card, not to the scrolling frame around them.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    auto *page = new QWidget(scroll);
    auto *pageRow = new QHBoxLayout(page);
    auto *centre = new QWidget(page);
    // The column gets four of six stretch parts up to this cap. Leaving margins aside, a page 900
    // wide gives it 600, while one 1500 wide would give 1000 and is held at 760, with the rest
    // going to the sides.
    centre->setMaximumWidth(760);
    m_contentLayout = new QVBoxLayout(centre);
    m_contentLayout->setContentsMargins(24, 16, 24, 24);
    pageRow->addStretch(1);
    pageRow->addWidget(centre, 4);
    pageRow->addStretch(1);
    scroll->setWidget(page);
    outer->addWidget(scroll);

    // The opinion box outlives rebuilds, so a draft survives live updates.
    m_opinion = new QPlainTextEdit(centre);
    m_opinion->setObjectName(QStringLiteral("RoadmapOpinionField"));
    // Tab leaves the field instead of typing a tab character, so the keyboard can reach the post
    // button.
    m_opinion->setTabChangesFocus(true);
    m_opinion->setPlaceholderText(QStringLiteral("I ran into this when… / A workaround is… / This would help because…"));
    // The field is four to eight lines tall, plus 18 pixels: at a line spacing of 16 that is 82 to
    // 146. Longer drafts scroll inside it.
    m_opinion->setMinimumHeight(m_opinion->fontMetrics().lineSpacing() * 4 + 18);
    m_opinion->setMaximumHeight(m_opinion->fontMetrics().lineSpacing() * 8 + 18);
    m_opinion->setStyleSheet(QStringLiteral("background: %1; color: %2; border: 1px solid %3; border-radius: 8px;")
                                 .arg(rgba(OrvaneColors::raisedSurface).name(QColor::HexArgb),
                                      rgba(OrvaneColors::text).name(QColor::HexArgb),
                                      rgba(OrvaneColors::hairline).name(QColor::HexArgb)));
    m_post = new OrvaneButton(QStringLiteral("Post your opinion"), ThemeHelper::orvaneFilledButtonStyle(), centre);
    m_post->setObjectName(QStringLiteral("RoadmapPostOpinion"));
    // The button is live only for text that isn't blank while no post is running. The same rule is
    // applied again by hand at the end of postOpinion, where the text may not have changed.
    connect(m_opinion, &QPlainTextEdit::textChanged, this,
            [this] { m_post->setEnabled(!m_posting && !m_opinion->toPlainText().trimmed().isEmpty()); });
    connect(m_post, &QAbstractButton::clicked, this,
            [this] { spawn(postOpinion(), QStringLiteral("RoadmapItemDetailView.postOpinion")); });
    // No textChanged has fired yet for the empty field, so the starting state is set here.
    m_post->setEnabled(false);

    // The stream callback holds a guarded pointer, so a delivery after the view is destroyed does
    // nothing.
    QPointer<RoadmapItemDetailView> self(this);
    m_commentsSubscription = m_controller.streamComments(m_itemId, [self](const QList<RoadmapCommentModel> &comments) {
        if (!self)
            return;
        // Each delivery replaces the whole list. The page is only queued for redrawing, so the
        // callback never rebuilds widgets itself.
        self->m_comments = comments;
        self->scheduleRebuild();
    });
    connect(&m_controller, &ChangeNotifier::changed, this, &RoadmapItemDetailView::scheduleRebuild);
    // The first drawing is direct, so the view has its content before it is first shown.
    rebuild();
}

// Marks the item read once in the life of this view. Show events come again whenever the view is
// hidden and shown, so the flag is set before the work is queued. The call is left to afterFrame
// and starts only if the view still exists by then.
void RoadmapItemDetailView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_markedRead)
        return;
    m_markedRead = true;
    QPointer<RoadmapItemDetailView> self(this);
    afterFrame(this, [self] {
        if (self)
            spawn(self->m_controller.markAuthorItemRead(self->m_itemId), QStringLiteral("RoadmapItemDetailView.markRead"));
    });
}

std::optional<QString> RoadmapItemDetailView::viewerUid() const { return m_controller.signedInUid(); }

// Folds a burst of changes into one redraw: if a comment delivery and a controller change arrive
// before the event loop turns, the second finds the flag set and returns. Queuing also lets a
// button's click handler finish before the button is replaced. With this as the context object,
// the call is dropped if the view is destroyed first.
void RoadmapItemDetailView::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

void RoadmapItemDetailView::showMessage(const QString &text)
{ showOrvaneSnackBarText(this, text); }

// Builds the row of staff buttons for the item as it was read at this rebuild. A highlighted next
// step comes first for items under review or in progress, followed by a plain button for each
// status the item doesn't have. An item under review therefore offers "Add to To Do" and also
// "Planned", both leading to the same status. The caller decides whether the viewer is staff; only
// the right to delete is checked here.
QWidget *RoadmapItemDetailView::buildStaffBar(const RoadmapItemModel &item, QWidget *parent)
{
    auto *bar = new QWidget(parent);
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 8, 0, 0);
    column->addWidget(detailLabel(QStringLiteral("Team actions"), 12, 700, OrvaneColors::mutedText, bar));
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // Either running action disables the entire row, so a status change and a deletion can't be
    // started on top of each other from here.
    const bool busy = m_updatingStatus || m_deleting;
    QPointer<RoadmapItemDetailView> self(this);
    const auto addButton = [&](const QString &label, bool filled, const QString &icon, std::function<void()> action) {
        auto *button = new OrvaneButton(label, filled ? ThemeHelper::orvaneFilledButtonStyle()
                                                      : ThemeHelper::orvaneOutlinedButtonStyle(),
                                        bar);
        // The label is part of the name, which lets rebuild find the same button again and return
        // the focus to it. Two buttons in the row must not share a label.
        button->setObjectName(QStringLiteral("RoadmapStaffAction:") + label);
        if (!icon.isEmpty())
            button->setIconName(icon);
        button->setEnabled(!busy);
        // The bar is the receiver, so the connection ends with the bar at the next rebuild.
        connect(button, &QAbstractButton::clicked, bar, std::move(action));
        row->addWidget(button);
        return button;
    };
    // Returns the click handler for one target status. It holds its own copy of the item, because
    // the one passed to buildStaffBar is gone by the time of a click.
    const auto setStatus = [self, item](RoadmapItemStatus status) {
        return [self, item, status] {
            if (self)
                spawn(self->updateStatus(item, status), QStringLiteral("RoadmapItemDetailView.updateStatus"));
        };
    };
    if (item.status == RoadmapItemStatus::underReview)
        addButton(QStringLiteral("Add to To Do"), true, QStringLiteral("checklist"), setStatus(RoadmapItemStatus::planned));
    if (item.status == RoadmapItemStatus::inProgress)
        addButton(QStringLiteral("Mark completed"), true, QStringLiteral("check"), setStatus(RoadmapItemStatus::completed));
    for (RoadmapItemStatus status : roadmapItemStatuses()) {
        if (status != item.status)
            addButton(roadmapItemStatusLabel(status), false, QString(), setStatus(status));
    }
    // Deleting has its own permission, so a viewer may see the status buttons without this one.
    if (m_controller.canDeleteItems()) {
        OrvaneButton *remove = addButton(QStringLiteral("Delete"), false, QStringLiteral("delete_outline"), [self, item] {
            if (self)
                spawn(self->deleteItem(item), QStringLiteral("RoadmapItemDetailView.deleteItem"));
        });
        remove->setStyleSheet(QStringLiteral("color: #EF4444;"));
    }
    row->addStretch(1);
    column->addLayout(row);
    return bar;
}

// Replaces everything above the opinion field with widgets drawn from the current item, comments
// and permissions. It runs directly from the constructor; later calls should go through
// scheduleRebuild.
void RoadmapItemDetailView::rebuild()
{
    // Cleared first, so a change that arrives while drawing can queue another pass.
    m_rebuildQueued = false;
    // The focused control is remembered by name, since the widget itself is about to be replaced.
    // This must happen before the old content is hidden, because hiding takes the focus away.
    QWidget *focused = QApplication::focusWidget();
    const QString focusName = focused && isAncestorOf(focused) ? focused->objectName() : QString();
    // The field and its button are kept; everything else is drawn again.
    QWidget *centre = m_opinion->parentWidget();
    // Taking a widget out of a layout neither deletes nor hides it, so the draft and the cursor
    // stay as they are.
    m_contentLayout->removeWidget(m_opinion);
    m_contentLayout->removeWidget(m_post);
    if (m_content) {
        // deleteLater leaves the old content alive until the event loop gets to it; hiding it now
        // keeps it from showing beside the new one.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(centre);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Index 0 puts the new content first; the field and button are later inserted at 1 and 2,
    // above anything left in the layout from before.
    m_contentLayout->insertWidget(0, m_content);

    auto *back = new OrvaneButton(m_backLabel, ThemeHelper::orvaneOutlinedButtonStyle(), m_content);
    back->setObjectName(QStringLiteral("RoadmapDetailBack"));
    back->setIconName(QStringLiteral("arrow_back"));
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (m_onBack)
            m_onBack();
    });
    const std::optional<RoadmapItemModel> found = m_controller.itemById(m_itemId);
    // The item may vanish while its page is open, for example when it is deleted elsewhere. What
    // remains is a message and the way back. The field is hidden rather than emptied, so a draft
    // returns if the item does.
    if (!found) {
        column->addWidget(detailLabel(QStringLiteral("This item is no longer available."), 15, 600,
                                      OrvaneColors::text, m_content),
                          0, Qt::AlignHCenter);
        column->addWidget(back, 0, Qt::AlignHCenter);
        m_opinion->hide();
        m_post->hide();
        return;
    }
    const RoadmapItemModel item = *found;
    const bool staff = m_controller.canManageItems();
    const std::optional<QString> uid = viewerUid();
    column->addWidget(back, 0, Qt::AlignLeft);
    column->addWidget(detailLabel(item.title, 22, 700, OrvaneColors::text, m_content, true));
    column->addWidget(detailLabel(QStringLiteral("Asked by ") + item.authorDisplayName + QStringLiteral(" · ") +
                                      LocaleDateFormat::format("yMMMMd", item.createdAt),
                                  13, 400, OrvaneColors::mutedText, m_content, true));
    // The reopened notice is for staff; other viewers get neither this line nor the tag below.
    const bool reopened = staff && item.hasReopenFromCompletedNotice();
    if (reopened)
        column->addWidget(detailLabel(
            roadmapReopenedFromCompletedLabel(item.reopenedByDisplayName.value_or(QStringLiteral("A user"))), 13, 600,
            0xFFF7951F, m_content));

    auto *post = new QFrame(m_content);
    post->setObjectName(QStringLiteral("RoadmapQuestionPost"));
    // The selector limits the border to this frame; a bare rule would also be inherited by the
    // labels and buttons inside it.
    post->setStyleSheet(QStringLiteral("#RoadmapQuestionPost { border: 1px solid %1; border-radius: 12px; }")
                            .arg(rgba(OrvaneColors::hairline).name(QColor::HexArgb)));
    auto *postRow = new QHBoxLayout(post);
    postRow->setContentsMargins(14, 14, 14, 14);
    postRow->setSpacing(14);
    // Without a signed-in viewer the button shows as not voted but still works: toggleVote hands
    // the missing uid to the controller and shows any message it returns.
    const bool voted = uid && item.hasVoted(*uid);
    auto *vote = new OrvaneButton(QString::number(item.voteCount),
                                  voted ? ThemeHelper::orvaneFilledButtonStyle() : ThemeHelper::orvaneOutlinedButtonStyle(),
                                  post);
    vote->setObjectName(QStringLiteral("RoadmapVotePanel"));
    vote->setIconName(QStringLiteral("keyboard_arrow_up"));
    vote->setAccessibleName(voted ? QStringLiteral("Remove vote") : QStringLiteral("Vote"));
    vote->setMinimumWidth(56);
    QPointer<RoadmapItemDetailView> self(this);
    // The item is captured by value, since the local one ends with this function.
    connect(vote, &QAbstractButton::clicked, this, [self, item] {
        if (self)
            spawn(self->toggleVote(item), QStringLiteral("RoadmapItemDetailView.vote"));
    });
    postRow->addWidget(vote, 0, Qt::AlignTop);
    auto *postColumn = new QVBoxLayout;
    postColumn->setSpacing(16);
    auto *chips = new QHBoxLayout;
    chips->addWidget(detailLabel(roadmapItemStatusLabel(item.status).toUpper(), 11, 700, OrvaneColors::accent, post));
    chips->addWidget(detailLabel(roadmapItemTypeLabel(item.type).toUpper(), 11, 700, OrvaneColors::mutedText, post));
    if (reopened)
        chips->addWidget(detailLabel(QStringLiteral("REOPENED"), 11, 700, 0xFFF7951F, post));
    chips->addStretch(1);
    postColumn->addLayout(chips);
    // The description is a single stored text; parse splits it into the headed sections drawn
    // here.
    for (const RoadmapBodySection &section : RoadmapBodyFormHelper::parse(item.description)) {
        auto *block = new QVBoxLayout;
        block->setSpacing(4);
        block->addWidget(detailLabel(section.heading, 12, 700, OrvaneColors::text, post, true));
        block->addWidget(detailLabel(section.body, 14, 400, OrvaneColors::mutedText, post, true));
        postColumn->addLayout(block);
    }
    if (!item.attachments.isEmpty()) {
        postColumn->addWidget(detailLabel(QStringLiteral("Attachments"), 12, 700, OrvaneColors::text, post));
        for (const RoadmapAttachmentModel &attachment : item.attachments) {
            auto *pill = new OrvaneButton(attachment.fileName + QStringLiteral(" · ") +
                                              ChatAttachmentHelper::formatSizeLabel(attachment.sizeBytes),
                                          ThemeHelper::orvaneOutlinedButtonStyle(), post);
            // video/mp4 gets the camera icon and image/png the picture icon, while image/svg+xml
            // is left out of the images and gets the plain file icon, as application/pdf does.
            pill->setIconName(attachment.mimeType.startsWith(QLatin1String("video/")) ? QStringLiteral("videocam")
                              : attachment.mimeType.startsWith(QLatin1String("image/")) &&
                                      attachment.mimeType != QLatin1String("image/svg+xml")
                                  ? QStringLiteral("image")
                                  : QStringLiteral("insert_drive_file"));
            pill->setToolTip(attachment.fileName);
            connect(pill, &QAbstractButton::clicked, this, [self, attachment] {
                if (self)
                    spawn(MessageAttachmentOpener::open(self, attachment.fileName, attachment.mimeType,
                                                        attachment.storageUrl),
                          QStringLiteral("RoadmapItemDetailView.openAttachment"));
            });
            postColumn->addWidget(pill, 0, Qt::AlignLeft);
        }
    }
    if (staff)
        postColumn->addWidget(buildStaffBar(item, post));
    postRow->addLayout(postColumn, 1);
    column->addWidget(post);

    column->addWidget(detailLabel(opinionsHeading(m_comments.size()), 18, 700, OrvaneColors::text, m_content));
    column->addWidget(detailLabel(QStringLiteral("Share reproduction tips, workarounds, or why this matters."), 13, 400,
                                  OrvaneColors::mutedText, m_content));
    if (m_comments.isEmpty())
        column->addWidget(detailLabel(QStringLiteral("No opinions yet — be the first to reply."), 13, 400,
                                      OrvaneColors::mutedText, m_content));
    for (const RoadmapCommentModel &comment : m_comments) {
        // The letter before the name is its first character in upper case: "ana" gives "A", and an
        // empty name gives "?".
        const QString initial = comment.authorDisplayName.isEmpty() ? QStringLiteral("?")
                                                                    : comment.authorDisplayName.left(1).toUpper();
        column->addWidget(detailLabel(initial + QStringLiteral("  ") + comment.authorDisplayName + QStringLiteral(" · ") +
                                          LocaleDateFormat::format("MMMd", comment.createdAt) + QStringLiteral(", ") +
                                          LocaleDateFormat::format("jm", comment.createdAt),
                                      12, 700, OrvaneColors::text, m_content, true));
        column->addWidget(detailLabel(comment.body, 14, 400, OrvaneColors::mutedText, m_content, true));
    }
    column->addWidget(detailLabel(QStringLiteral("Your opinion"), 15, 700, OrvaneColors::text, m_content));
    // A signed-out viewer can read the opinions but not post, so both kept widgets are hidden with
    // any draft intact.
    if (!uid) {
        column->addWidget(detailLabel(QStringLiteral("Sign in to leave an opinion."), 13, 400, OrvaneColors::mutedText,
                                      m_content));
        m_opinion->hide();
        m_post->hide();
    } else {
        column->addWidget(detailLabel(QStringLiteral("Write like an answer — tips, related cases, or agreement."), 13,
                                      400, OrvaneColors::mutedText, m_content));
        m_contentLayout->insertWidget(1, m_opinion);
        m_contentLayout->insertWidget(2, m_post, 0, Qt::AlignRight);
        m_opinion->show();
        m_post->show();
        // The kept field and button were made before the redrawn controls
        // above them: Tab reaches them last, as they read.
        // (Qt orders only controls that take the focus.)
        QWidget *last = nullptr;
        // The focus chain is a ring, so the walk ends on coming back to m_content. It keeps the
        // last control inside that Tab can reach: with back, vote and one attachment button in
        // that order, the attachment button is followed by the field and then by the post button.
        for (QWidget *w = m_content->nextInFocusChain(); w && w != m_content; w = w->nextInFocusChain()) {
            if (m_content->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
                last = w;
        }
        if (last)
            QWidget::setTabOrder(last, m_opinion);
        QWidget::setTabOrder(m_opinion, m_post);
    }
    m_contentLayout->addStretch(0);
    if (!focusName.isEmpty()) {
        if (auto *again = m_content->findChild<QWidget *>(focusName))
            again->setFocus(Qt::OtherFocusReason);
    }
}

// The item is taken by value so that it lives in the coroutine's frame; the click handler that
// passed it may be destroyed by a rebuild during the wait. A returned message is shown, and no
// message means there is nothing to tell.
QCoro::Task<void> RoadmapItemDetailView::toggleVote(RoadmapItemModel item)
{
    QPointer<RoadmapItemDetailView> self(this);
    const std::optional<QString> uid = viewerUid();
    const std::optional<QString> message = co_await m_controller.toggleVote(item, uid);
    if (self && message)
        self->showMessage(*message);
}

// Sends the trimmed draft as one opinion. Blank text or a post already under way ends it at once,
// so a second click can't send the same text twice. On failure the draft stays for another try; on
// success the field is cleared.
QCoro::Task<void> RoadmapItemDetailView::postOpinion()
{
    const QString text = m_opinion->toPlainText().trimmed();
    if (text.isEmpty() || m_posting)
        co_return;
    m_posting = true;
    m_post->setEnabled(false);
    QPointer<RoadmapItemDetailView> self(this);
    // A copy in the coroutine's own frame stays valid even if the view is destroyed during the
    // wait.
    const QString id = m_itemId;
    const std::optional<QString> message = co_await m_controller.addComment(id, text);
    if (!self)
        co_return;
    // Reset before clear(), because clearing fires textChanged and that handler reads the flag.
    m_posting = false;
    if (message)
        showMessage(*message);
    else
        m_opinion->clear();
    // After a failure the text has not changed and no signal comes, so the button is enabled again
    // here.
    m_post->setEnabled(!m_opinion->toPlainText().trimmed().isEmpty());
}

// Redraws twice: first with the flag set, which disables the staff row, and again once the answer
// is in, which enables it. The new status itself is not written into the view; the rebuild reads
// it from the controller.
QCoro::Task<void> RoadmapItemDetailView::updateStatus(RoadmapItemModel item, RoadmapItemStatus status)
{
    m_updatingStatus = true;
    scheduleRebuild();
    QPointer<RoadmapItemDetailView> self(this);
    const QString id = item.uid;
    const std::optional<QString> message = co_await m_controller.updateItemStatus(id, status);
    if (!self)
        co_return;
    m_updatingStatus = false;
    scheduleRebuild();
    if (message)
        showMessage(*message);
}

// Asks first, then deletes. m_deleting is set only after the viewer confirms, so cancelling leaves
// nothing to undo. A failure redraws the page with its buttons enabled and shows the reason;
// success shows a message and leaves the page.
QCoro::Task<void> RoadmapItemDetailView::deleteItem(RoadmapItemModel item)
{
    if (m_deleting)
        co_return;
    QPointer<RoadmapItemDetailView> self(this);
    ConfirmDialogOptions options;
    options.tone = OrvaneDialogTone::destructive;
    // A bug gives "Delete this bug report?", a feature "Delete this feature request?".
    const QString title = QStringLiteral("Delete this ") + roadmapItemTypeLabel(item.type).toLower() + QLatin1Char('?');
    const QString message = QStringLiteral("Permanently removes “") + item.title +
                            QStringLiteral("” and its opinions for everyone. This cannot be undone.");
    const QString confirmLabel = QStringLiteral("Delete");
    QCoro::Task<bool> asking = showOrvaneConfirmDialog(this, title, message, confirmLabel, options);
    const bool confirmed = co_await std::move(asking);
    // The view may have been closed while the dialog was open, so a confirmed answer alone is not
    // enough to go on.
    if (!confirmed || !self)
        co_return;
    m_deleting = true;
    scheduleRebuild();
    const QString id = item.uid;
    const std::optional<QString> failure = co_await m_controller.deleteItem(id);
    if (!self)
        co_return;
    m_deleting = false;
    if (failure) {
        scheduleRebuild();
        showMessage(*failure);
        co_return;
    }
    // The message comes before going back, so that nothing here needs the view once m_onBack has
    // run.
    showMessage(roadmapItemTypeLabel(item.type) + QStringLiteral(" deleted."));
    if (m_onBack)
        m_onBack();
}

} // namespace orvane
