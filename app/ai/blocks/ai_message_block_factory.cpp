#include "app/ai/blocks/ai_message_block_factory.h"

#include "app/ai/blocks/ai_collapsible_activity_log_widget.h"
#include "app/ai/blocks/ai_commentary_block_widget.h"
#include "app/ai/blocks/ai_design_brief_widget.h"
#include "app/ai/blocks/ai_markdown_summary_widget.h"
#include "app/ai/blocks/ai_measured_label.h"
#include "app/ai/blocks/ai_mermaid_diagram_widget.h"
#include "app/ai/blocks/ai_plan_canvas_widget.h"
#include "app/ai/blocks/ai_question_card_widget.h"
#include "app/ai/blocks/ai_report_widget.h"
#include "app/ai/blocks/ai_status_steps_widget.h"
#include "app/ui/orvane_colors.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {
namespace {

// Plain text format is set before the text, so "<b>" in a title or an option appears as typed
// instead of being taken for markup.
QLabel *blockPlainLabel(const QString &text, QRgb color, QWidget *parent, bool bold = false)
{
    auto *label = new AiMeasuredLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, rgba(color));
    label->setPalette(palette);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// The layout installs itself on `widget`, which must not have one yet. Margins start at zero; a
// caller that wants padding sets it afterwards.
QVBoxLayout *blockColumn(QWidget *widget, int spacing = 4)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A titled box: the stand-in of the cards whose renderers come later.
QWidget *blockLabelledBox(const QString &title, const QString &body, const QString &objectName, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(objectName);
    box->setFrameShape(QFrame::StyledPanel);
    auto *layout = blockColumn(box);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->addWidget(blockPlainLabel(title, OrvaneColors::mutedText, box, true));
    // Only the test trims: a blank body leaves the title alone in the box, any other is shown with
    // its own spacing.
    if (!body.trimmed().isEmpty())
        layout->addWidget(blockPlainLabel(body, OrvaneColors::text, box));
    return box;
}

} // namespace

AiMessageBlockFactory &AiMessageBlockFactory::standard()
{
    static AiMessageBlockFactory factory;
    return factory;
}

QWidget *AiMessageBlockFactory::statusSteps(const QList<AiStatusStep> &steps, bool isStreaming, QWidget *parent)
{
    // A reply with a status line but no steps yet has no card: the card's own
    // hiding does not survive the stream slot showing what it holds.
    if (steps.isEmpty()) {
        auto *empty = new QWidget(parent);
        empty->setObjectName(QStringLiteral("status-steps-empty"));
        empty->setFixedHeight(0);
        return empty;
    }
    return new AiStatusStepsWidget(steps, isStreaming, parent);
}

bool AiMessageBlockFactory::updateStatusSteps(QWidget *view, const QList<AiStatusStep> &steps, bool isStreaming)
{
    auto *card = qobject_cast<AiStatusStepsWidget *>(view);
    if (!card || steps.isEmpty())
        return false;
    card->setSteps(steps, isStreaming);
    return true;
}

QWidget *AiMessageBlockFactory::commentary(const QString &text, bool live, QWidget *parent)
{
    return new AiCommentaryBlockWidget(text, live, parent);
}

QWidget *AiMessageBlockFactory::workLog(const AiWorkLogBlockInput &input, QWidget *trailing, QWidget *parent)
{
    return new AiCollapsibleActivityLogWidget(input, trailing, parent);
}

bool AiMessageBlockFactory::updateWorkLog(QWidget *view, const AiWorkLogBlockInput &input, QWidget *trailing)
{
    auto *log = qobject_cast<AiCollapsibleActivityLogWidget *>(view);
    // Refused before `trailing` is touched, so the caller can still hand it to workLog.
    if (!log)
        return false;
    log->setInput(input, trailing);
    return true;
}

QWidget *AiMessageBlockFactory::summary(const QString &summary, bool isStreaming, QWidget *parent)
{
    auto *widget = new AiMarkdownSummaryWidget(summary, isStreaming, parent);
    widget->setObjectName(QStringLiteral("summary"));
    return widget;
}

QWidget *AiMessageBlockFactory::question(const QString &messageId, const AiQuestionPrompt &question, QWidget *parent,
                                         ControllerAiAssistant *assistant)
{
    // Both branches name the view with the same key, so a lookup by name works with or without an
    // assistant.
    if (assistant) {
        auto *card = new AiQuestionCardWidget(*assistant, messageId, question, parent);
        card->setObjectName(questionKey(messageId, question.id));
        return card;
    }
    QStringList options;
    // Prompt "Which?" with options "A" and "B" gives three lines: "Which?", "• A", "• B". Without
    // options the prompt stands alone, with no line break after it.
    for (const AiQuestionOption &option : question.options)
        options << QStringLiteral("• ") + option.label;
    const QString body = options.isEmpty() ? question.prompt
                                           : question.prompt + QLatin1Char('\n') + options.join(QLatin1Char('\n'));
    return blockLabelledBox(QStringLiteral("Question"), body, questionKey(messageId, question.id), parent);
}

QWidget *AiMessageBlockFactory::diagram(const QString &source, QWidget *parent)
{
    // These repeat the values in AiMermaidMarkdownRezerer; change both to keep diagrams alike.
    // Unlike there, the source is not tested first: one that cannot be drawn still gets a widget,
    // which shows it as text.
    AiMermaidDiagramSettings chat;
    chat.maxHeight = 520;
    chat.openInEditor = true;
    chat.interactiveZoom = false;
    chat.fillParent = false;
    auto *widget = new AiMermaidDiagramWidget(source, chat, parent);
    widget->setObjectName(QStringLiteral("diagram"));
    return widget;
}

QWidget *AiMessageBlockFactory::report(const AiReport &report, QWidget *parent)
{
    auto *card = new AiReportWidget(report, parent);
    card->setObjectName(QStringLiteral("report"));
    return card;
}

QWidget *AiMessageBlockFactory::designBrief(const AiDesignBrief &brief, QWidget *parent)
{
    auto *list = new AiDesignBriefWidget(brief, parent);
    list->setObjectName(QStringLiteral("design-brief"));
    return list;
}

QWidget *AiMessageBlockFactory::planCanvas(const QString &messageId, QWidget *parent, ControllerAiAssistant *assistant)
{
    // Offered under every finished reply; it shows only under the reply that
    // owns the chat's plan. Without an assistant there is no plan to show.
    QWidget *canvas = nullptr;
    if (assistant) {
        canvas = new AiPlanCanvasWidget(*assistant, messageId, parent);
    } else {
        // The caller gets a view to place here too, never null, under the same name as a real
        // card.
        canvas = new QWidget(parent);
        canvas->setFixedHeight(0);
    }
    canvas->setObjectName(QStringLiteral("plan-canvas-") + messageId);
    return canvas;
}

} // namespace orvane
