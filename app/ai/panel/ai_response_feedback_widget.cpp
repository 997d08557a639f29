/*
 * Shows nothing, the rating card or a line of thanks under a reply, and replaces the whole content
 * when it moves between them. rebuild picks the state from the controller and the member flags and
 * records in m_seen what it drew from, so a controller signal that alters none of these costs no
 * redraw. The first rating opens the comment field, and _submit sends rating and comment together.
 * Success leads to the thanks; an error brings the card back and goes to a snack bar.
 */
#include "app/ai/panel/ai_response_feedback_widget.h"

#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/panel/ai_chat_session_status_icon.h"
#include "app/core/after_frame.h"
#include "app/core/spawn.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/orvane_text_field.h"
#include "app/ui/theme_helper.h"
#include "app/ui/theme_values.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {
namespace {

QLabel *feedbackPlainLabel(const QString &text, const QFont &font, QRgb color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, rgba(color));
    label->setPalette(pal);
    return label;
}

// The selection is captured by value in the callbacks, so a style describes one moment and does
// not follow m_rating. When the rating changes, both buttons need new styles, which
// styleRatingButtons gives them. A selected button looks the same hovered or not.
ButtonStyle feedbackRatingStyle(bool selected)
{
    ButtonStyle style = ThemeHelper::orvaneOutlinedButtonStyle();
    const QColor accent = rgba(OrvaneColors::accent);
    style.foregroundColor = [selected, accent](WidgetStates) {
        return selected ? accent : rgba(OrvaneColors::mutedText);
    };
    style.backgroundColor = [selected](WidgetStates s) {
        if (selected)
            return withAlphaColor(OrvaneColors::accent, 0.12);
        return s.testFlag(WidgetState::Hovered) ? rgba(OrvaneColors::hoverTint) : QColor(Qt::transparent);
    };
    style.side = [selected, accent](WidgetStates s) -> std::optional<BorderSide> {
        if (selected)
            return BorderSide{accent, 1.0};
        return BorderSide{withAlphaColor(OrvaneColors::mutedText, s.testFlag(WidgetState::Hovered) ? 0.45 : 0.2), 1.0};
    };
    TextStyleSpec text;
    text.size = 12;
    text.weight = selected ? 600 : 500;
    style.textStyle = text;
    style.iconSize = 14;
    return style;
}

} // namespace

AiResponseFeedbackWidget::AiResponseFeedbackWidget(ControllerAiAssistant &assistant, const QString &messageId,
                                                   QWidget *parent)
    : QWidget(parent), m_assistant(&assistant), m_messageId(messageId), m_comment(new OrvaneTextController(QString(), this))
{
    setObjectName(QStringLiteral("AiResponseFeedbackWidget"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 8, 0, 0);
    rebuild();
    connect(&assistant, &ChangeNotifier::changed, this, [this] { onAssistantChanged(); });
    const QPointer<AiResponseFeedbackWidget> self(this);
    // The status is asked for after a frame, not during construction, and not at all where the
    // workspace may not be edited. self covers a widget destroyed before the frame came.
    afterFrame(this, [self] {
        if (!self || !self->canEdit())
            return;
        const QPointer<ControllerAiAssistant> controller(self->m_assistant);
        if (controller)
            spawn(controller->prefetchResponseFeedbackStatus(self->m_messageId),
                  QStringLiteral("AiResponseFeedbackWidget.prefetch"));
    });
}

bool AiResponseFeedbackWidget::canEdit() const { return m_assistant->core().canMutateProjectWorkspace(); }

void AiResponseFeedbackWidget::onAssistantChanged()
{
    // The order and meaning of these values must match the tuple rebuild stores in m_seen. A
    // rating becomes its enum number and no rating becomes -1, so choosing a first rating counts
    // as a change whatever its number is.
    const std::tuple<bool, bool, bool, bool, int, bool> watched{
        canEdit(), m_assistant->shouldShowResponseFeedback(m_messageId), m_submitted, m_submitting,
        m_rating ? int(*m_rating) : -1, m_commentOpen};
    if (watched != m_seen)
        rebuild();
}

// Throws the old content away and draws the current state from scratch. It can be called at any
// moment, since what must survive, the rating, the flags and the comment's controller, belongs to
// this widget and not to the content.
void AiResponseFeedbackWidget::rebuild()
{
    ++m_builds;
    const bool edit = canEdit();
    const bool offered = m_assistant->shouldShowResponseFeedback(m_messageId);
    m_seen = std::make_tuple(edit, offered, m_submitted, m_submitting, m_rating ? int(*m_rating) : -1, m_commentOpen);
    // The comment's text lives in the controller; the field is drawn anew.
    if (m_content) {
        // Hidden at once so that old and new content are not seen together, but deleted later: a
        // click handler of one of its buttons may be what led here, and deleting the sender inside
        // its own signal would crash.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = nullptr;
    // These pointed into the content now on its way out. The builders set again those their state
    // has, so a null one means that part is not shown.
    m_helpful = m_notHelpful = m_send = nullptr;
    m_commentField = nullptr;
    m_thanks = nullptr;
    // The order of the tests matters. Lost edit rights hide even the thanks, while a sent feedback
    // keeps its thanks although the controller may no longer offer the card.
    if (!edit) {
        m_shown = Shown::nothing;
    } else if (m_submitted) {
        m_shown = Shown::thanks;
        buildThanks();
    } else if (!offered) {
        m_shown = Shown::nothing;
    } else {
        m_shown = Shown::card;
        buildCard();
    }
    setVisible(m_shown != Shown::nothing);
}

void AiResponseFeedbackWidget::buildThanks()
{
    m_content = new QWidget(this);
    auto *row = new QHBoxLayout(m_content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new AiChatSessionStatusIcon(true, m_content));
    m_thanks = feedbackPlainLabel(QStringLiteral("Thanks for your feedback."), orvaneFont(12, 500),
                                  OrvaneColors::mutedText, m_content);
    row->addWidget(m_thanks, 1);
    m_layout->addWidget(m_content);
}

void AiResponseFeedbackWidget::buildCard()
{
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    column->addWidget(feedbackPlainLabel(QStringLiteral("How was this response?"), orvaneFont(13, 600),
                                         OrvaneColors::text, m_content));
    column->addWidget(feedbackPlainLabel(QStringLiteral("Your feedback helps us improve Orvane AI in the future."),
                                         orvaneFont(12), OrvaneColors::mutedText, m_content));
    column->addSpacing(6);
    auto *ratings = new QHBoxLayout;
    ratings->setSpacing(8);
    m_helpful = new OrvaneButton(QStringLiteral("Helpful"), {}, m_content);
    m_helpful->setIconName(QStringLiteral("thumb_up"));
    m_notHelpful = new OrvaneButton(QStringLiteral("Not helpful"), {}, m_content);
    m_notHelpful->setIconName(QStringLiteral("thumb_down"));
    for (OrvaneButton *button : {m_helpful, m_notHelpful}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        ratings->addWidget(button, 1);
    }
    connect(m_helpful, &QAbstractButton::clicked, this, [this] { _selectRating(AiResponseFeedbackRating::like); });
    connect(m_notHelpful, &QAbstractButton::clicked, this,
            [this] { _selectRating(AiResponseFeedbackRating::dislike); });
    styleRatingButtons();
    column->addLayout(ratings);
    // The field and the send button exist only after a first rating, so code that touches
    // m_commentField or m_send must allow for null.
    if (m_commentOpen) {
        column->addSpacing(8);
        m_commentField = new OrvaneTextField(m_comment, m_content);
        FieldDecoration decoration;
        decoration.hintText = QStringLiteral("Tell us more (optional)");
        decoration.hintColor = rgba(OrvaneColors::faintText);
        decoration.contentPadding = QMarginsF(10, 8, 10, 8);
        decoration.borderRadius = 8.0;
        decoration.borderSide = [](WidgetStates s) {
            return s.testFlag(WidgetState::Focused) ? BorderSide{rgba(OrvaneColors::accent), 1.0}
                                                    : BorderSide{withAlphaColor(OrvaneColors::mutedText, 0.2), 1.0};
        };
        m_commentField->setDecoration(decoration).setMinLines(1).setMaxLines(3).setSubmitOnEnter(false);
        // A rebuild can happen while a send is running, so the locked field and the busy button
        // are derived from m_submitting here as well, not just set in _submit.
        m_commentField->setEnabled(!m_submitting);
        column->addWidget(m_commentField);
        column->addSpacing(8);
        auto *sendRow = new QHBoxLayout;
        sendRow->addStretch(1);
        m_send = new OrvaneButton(QStringLiteral("Send feedback"), ThemeHelper::orvaneFilledButtonStyle(), m_content);
        m_send->setEnabled(m_rating.has_value() && !m_submitting);
        m_send->setBusy(m_submitting);
        connect(m_send, &QAbstractButton::clicked, this,
                [this] { spawn(_submit(), QStringLiteral("AiResponseFeedbackWidget._submit")); });
        sendRow->addWidget(m_send);
        column->addLayout(sendRow);
    }
    m_layout->addWidget(m_content);
}

void AiResponseFeedbackWidget::styleRatingButtons()
{
    m_helpful->setButtonStyle(feedbackRatingStyle(m_rating == AiResponseFeedbackRating::like));
    m_notHelpful->setButtonStyle(feedbackRatingStyle(m_rating == AiResponseFeedbackRating::dislike));
}

// The first rating adds the comment field and therefore needs a rebuild. A later one, such as like
// changed to dislike, restyles the two buttons in place, so the field keeps its focus and cursor.
void AiResponseFeedbackWidget::_selectRating(AiResponseFeedbackRating rating)
{
    // The rating is frozen once sending starts: _submit has already taken its copy, and a later
    // choice would show something other than what was sent.
    if (m_submitting || m_submitted)
        return;
    const bool opening = !m_commentOpen;
    m_rating = rating;
    m_commentOpen = true;
    if (opening) {
        // The button that reported the click goes once its handler is done.
        rebuild();
        return;
    }
    styleRatingButtons();
    if (m_send)
        m_send->setEnabled(true);
}

QCoro::Task<void> AiResponseFeedbackWidget::_submit()
{
    if (!m_rating || m_submitting || m_submitted)
        co_return;
    // Set before the await, so that a second click or a new rating is turned away by the guards
    // while the request runs.
    m_submitting = true;
    if (m_send) {
        m_send->setEnabled(false);
        m_send->setBusy(true);
    }
    if (m_commentField)
        m_commentField->setEnabled(false);
    // Spaces alone count as no comment: "  " is sent as nullopt, and " good " as "good".
    const QString trimmed = m_comment->text().trimmed();
    const std::optional<QString> comment = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    const QPointer<AiResponseFeedbackWidget> self(this);
    const QPointer<ControllerAiAssistant> controller(m_assistant);
    const AiResponseFeedbackRating rating = *m_rating;
    QCoro::Task<std::optional<QString>> sending = m_assistant->submitResponseFeedback(m_messageId, comment, rating);
    const std::optional<QString> error = co_await std::move(sending);
    // Either object may have been destroyed during the request. No member may be touched before
    // this test, since the coroutine's this pointer would then dangle.
    if (!self || !controller)
        co_return;
    // Cleared before either rebuild, because the card takes its enabled and busy look from it.
    // After an error the user gets the same rating and text back and can send again.
    m_submitting = false;
    if (!error) {
        m_submitted = true;
        rebuild();
        co_return;
    }
    rebuild();
    if (OrvaneScaffoldMessenger *messenger = OrvaneScaffoldMessenger::of(this)) {
        SnackBarRequest request;
        request.content = *error;
        messenger->showSnackBar(request);
    }
}

} // namespace orvane
