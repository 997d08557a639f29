/*
 * Builds the body of a prompt row once, in a layout picked from the content, and afterwards
 * changes only the recovery row beneath it. The answer card and the prompt end construction by
 * working out that row, and hovering works it out again; the diagram layout leaves early and
 * ignores hovering, so it has no such row. The options are kept for the widget's lifetime because
 * the row is rebuilt from them each time. New inputs mean a new widget, as there is no way to
 * replace them here.
 */
#include "app/ai/panel/ai_user_message_content.h"

#include "app/ai/blocks/ai_measured_label.h"
#include "app/ai/blocks/ai_mermaid_diagram_widget.h"
#include "app/ai/composer_bar/ai_composer_chip_pill_widget.h"
#include "app/ai/composer_bar/chat_attachment_image_viewer_widget.h"
#include "app/ai/markup/ai_chat_display_helper.h"
#include "app/ai/markup/mermaid_diagram_helper.h"
#include "app/ai/model/ai_composer_mention_formatter.h"
#include "app/ai/panel/ai_interrupted_turn_recovery_inline_row.h"
#include "app/core/spawn.h"
#include "app/remote/chat_attachment_mime.h"
#include "app/ui/orvane_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace orvane {

namespace {

// Used both between two pills and between the pills and the bubble below them.
constexpr int kUserContentChipGap = 6;
constexpr int kUserContentDiagramGap = 8;

// Plain text format keeps markup typed by the user literal instead of rendering it. The label
// belongs to the parent, but the caller has to add it to a layout.
QLabel *userContentPlainLabel(const QString &text, int pixelSize, QRgb color, bool semibold, QWidget *parent)
{
    auto *label = new AiMeasuredLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    if (semibold)
        font.setWeight(QFont::DemiBold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(palette);
    label->setText(text);
    return label;
}

QColor userContentNeutralOutline() { return QColor::fromRgba(OrvaneColors::hairline); }

} // namespace

// Without attachments there are no tokens to look for, so the content comes back untouched;
// otherwise the file names tell the formatter which tokens to strip.
QString AiUserMessageContent::displayContent(const QString &content, const QList<MessageAttachmentModel> &attachments)
{
    if (attachments.isEmpty())
        return content;
    QStringList names;
    for (const MessageAttachmentModel &attachment : attachments)
        names.append(attachment.fileName);
    return AiComposerMentionFormatter::stripAttachmentTokens(names, content);
}

// The order matters: an answer message stays an answer card even if it contains a diagram. Content
// that looks like Mermaid but yields no diagram falls through to the prompt, so the diagram layout
// has at least one diagram to show.
AiUserMessageContent::Layout AiUserMessageContent::layoutFor(const QString &content)
{
    if (AiChatDisplayHelper::isUserAnswerMessage(content))
        return Layout::answerCard;
    if (MermaidDiagramHelper::looksLikeMermaid(content) && !MermaidDiagramHelper::extractDiagrams(content).isEmpty())
        return Layout::diagramsOnly;
    return Layout::prompt;
}

// Takes the question from the first line and the answer from the last, dropping any lines between.
// "[Answer] Which branch?\n→ main" gives "Which branch?" and "main"; a single line gives an empty
// answer.
std::pair<QString, QString> AiUserMessageContent::answerParts(const QString &content)
{
    const QStringList lines = content.split(QLatin1Char('\n'));
    QString question = lines.first();
    // The prefix is 9 characters long, the trailing space included, which is what mid(9) cuts off.
    if (question.startsWith(QLatin1String("[Answer] ")))
        question = question.mid(9);
    QString answer;
    if (lines.size() >= 2) {
        answer = lines.last();
        // The arrow is outside Latin-1, so this needs a UTF-16 literal, unlike the prefix above.
        // The arrow and the space are one unit each, hence mid(2).
        if (answer.startsWith(QStringLiteral("→ ")))
            answer = answer.mid(2);
        answer = answer.trimmed();
    }
    return {question.trimmed(), answer};
}

AiUserMessageContent::AiUserMessageContent(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_layout = layoutFor(m_options.content);
    switch (m_layout) {
    case Layout::answerCard:
        buildAnswerCard();
        break;
    case Layout::diagramsOnly:
        buildDiagrams();
        // Returns before updateRows, so this layout gets no recovery row, not even after a
        // failure.
        return;
    case Layout::prompt:
        buildPrompt();
        break;
    }
    updateRows();
}

QColor AiUserMessageContent::bubbleBorderColor() const
{
    using Role = AiUserMessageContentInputs::BorderRole;
    switch (m_options.inputs.bubbleBorderRole()) {
    case Role::editing: {
        QColor color = QColor::fromRgba(OrvaneColors::accent);
        color.setAlphaF(0.65f);
        return color;
    }
    case Role::failedRed: {
        QColor color = QColor::fromRgba(OrvaneColors::red);
        color.setAlphaF(0.55f);
        return color;
    }
    // Both roles get the hairline colour; whether a border is drawn at all is decided separately
    // by showBorder.
    case Role::neutral:
    case Role::none:
        break;
    }
    return userContentNeutralOutline();
}

void AiUserMessageContent::buildAnswerCard()
{
    const auto [question, answer] = answerParts(m_options.content);
    m_column->addWidget(userContentPlainLabel(QStringLiteral("Your answer"), 11, OrvaneColors::accent, true, this));
    // A message with nothing after its prefix has no question, and then both the label and its
    // spacing are left out.
    if (!question.isEmpty()) {
        m_column->addSpacing(4);
        m_question = userContentPlainLabel(question, 11, OrvaneColors::mutedText, false, this);
        m_column->addWidget(m_question);
    }
    m_column->addSpacing(6);
    AiInlineUserPromptBubble::Options bubble;
    // If no answer could be split off, the bubble shows the whole message rather than nothing.
    bubble.text = answer.isEmpty() ? m_options.content : answer;
    bubble.onSubmitEdit = m_options.onSubmitEdit;
    // Unlike the prompt, the card has a border in every state; only its colour follows the inputs,
    // with the neutral outline as the default.
    bubble.showBorder = true;
    bubble.borderColor =
        m_options.inputs.showBubbleBorder() ? bubbleBorderColor() : userContentNeutralOutline();
    bubble.cornerRadius = 12;
    m_bubble = new AiInlineUserPromptBubble(std::move(bubble), this);
    m_column->addWidget(m_bubble);
}

void AiUserMessageContent::buildDiagrams()
{
    AiMermaidDiagramSettings settings;
    settings.maxHeight = 520;
    settings.openInEditor = true;
    settings.interactiveZoom = false;
    settings.fillParent = false;
    const QStringList sources = MermaidDiagramHelper::extractDiagrams(m_options.content);
    for (qsizetype i = 0; i < sources.size(); ++i) {
        // The gap goes before each diagram but the first, so three diagrams get two gaps and none
        // trails at the end.
        if (i > 0)
            m_column->addSpacing(kUserContentDiagramGap);
        auto *diagram = new AiMermaidDiagramWidget(sources.at(i), settings, this);
        m_diagrams.append(diagram);
        m_column->addWidget(diagram);
    }
}

// Returns the row of pills without adding it to the column; buildPrompt does that and sets the
// spacing below it.
QWidget *AiUserMessageContent::buildChips()
{
    auto *chips = new QWidget(this);
    chips->setObjectName(QStringLiteral("attachmentChips"));
    // A flow of pills; a row is enough for the few a prompt carries.
    auto *row = new QHBoxLayout(chips);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kUserContentChipGap);
    for (const MessageAttachmentModel &attachment : m_options.attachments) {
        AiComposerChipPillOptions pill;
        // Image is tested before video, and any other type gets the generic file icon.
        pill.icon = ChatAttachmentMime::isImageMime(attachment.mimeType)   ? QStringLiteral("image")
                    : ChatAttachmentMime::isVideoMime(attachment.mimeType) ? QStringLiteral("videocam")
                                                                           : QStringLiteral("insert_drive_file");
        pill.label = attachment.fileName;
        pill.tooltip = attachment.fileName;
        pill.colors = AiComposerChipPillWidget::attachmentColors();
        // A tap comes long after the loop, so the lambda holds a copy of the attachment and a
        // guarded pointer to this widget, not references.
        const QPointer<QWidget> self(this);
        const MessageAttachmentModel shown = attachment;
        pill.onTap = [self, shown] {
            if (!self)
                return;
            ChatAttachmentPreviewSource source;
            source.fileName = shown.fileName;
            source.mimeType = shown.mimeType;
            // An empty URL is left unset in the source instead of being passed on as an empty
            // string.
            if (!shown.storageUrl.isEmpty())
                source.storageUrl = shown.storageUrl;
            spawn(ChatAttachmentImageViewerWidget::showIfPreviewable(self, std::move(source)),
                  QStringLiteral("AiUserMessageContent.preview"));
        };
        row->addWidget(new AiComposerChipPillWidget(std::move(pill), chips));
    }
    // The stretch takes up the spare width and keeps the pills together at the leading edge.
    row->addStretch(1);
    return chips;
}

void AiUserMessageContent::buildPrompt()
{
    const QString text = displayContent(m_options.content, m_options.attachments);
    // Trimming only decides whether there is text; the bubble receives it untrimmed. A prompt
    // whose content was nothing but attachment tokens counts as having none.
    const bool hasText = !text.trimmed().isEmpty();
    if (!m_options.attachments.isEmpty()) {
        m_chips = buildChips();
        m_column->addWidget(m_chips);
        if (hasText)
            m_column->addSpacing(kUserContentChipGap);
    }
    // Attachments alone get chips and no bubble, so m_bubble stays null and callers of bubble()
    // must check it.
    if (!hasText)
        return;
    AiInlineUserPromptBubble::Options bubble;
    bubble.text = text;
    bubble.onSubmitEdit = m_options.onSubmitEdit;
    bubble.showBorder = m_options.inputs.showBubbleBorder();
    bubble.borderColor = bubbleBorderColor();
    m_bubble = new AiInlineUserPromptBubble(std::move(bubble), this);
    m_column->addWidget(m_bubble);
}

// Works out the recovery row from scratch on each call. A failure keeps it visible without
// hovering, and so does an edit in the composer if there is a recovery to show; otherwise it comes
// and goes with the pointer.
void AiUserMessageContent::updateRows()
{
    const AiUserMessageContentInputs &inputs = m_options.inputs;
    const bool shown = inputs.failureShown || m_hovered || inputs.editingInComposer;
    std::optional<AiInterruptedTurnRecovery> row;
    if (shown && inputs.failureShown) {
        AiInterruptedTurnRecovery failed;
        // A failure is shown even without a recovery: the row then has the label "Retry" and the
        // error detail, but no callbacks set here.
        failed.label = m_options.recovery ? m_options.recovery->label : QStringLiteral("Retry");
        if (m_options.recovery) {
            failed.onPrimary = m_options.recovery->onPrimary;
            failed.onDelete = m_options.recovery->onDelete;
        }
        failed.detail = inputs.errorText;
        failed.recoverable = inputs.recoverable;
        row = std::move(failed);
    } else if (shown && m_options.recovery) {
        // Copied, not moved, because the next hover needs the stored recovery again.
        row = m_options.recovery;
    }
    // The old row may be handling the click that led here, so it is hidden now and deleted later.
    // Clearing the pointer keeps recoveryRow() from returning a row on its way out.
    if (m_recoveryRow) {
        m_recoveryRow->hide();
        m_recoveryRow->deleteLater();
        m_recoveryRow = nullptr;
    }
    if (row) {
        m_recoveryRow = new AiInterruptedTurnRecoveryInlineRow(std::move(*row), this);
        m_column->addWidget(m_recoveryRow);
    }
    updateGeometry();
}

// The row is rebuilt only when the hover state flips, so a repeated enter event does not replace
// the buttons under the pointer.
void AiUserMessageContent::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (m_layout == Layout::diagramsOnly || m_hovered)
        return;
    m_hovered = true;
    updateRows();
}

void AiUserMessageContent::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (m_layout == Layout::diagramsOnly || !m_hovered)
        return;
    m_hovered = false;
    updateRows();
}

} // namespace orvane
