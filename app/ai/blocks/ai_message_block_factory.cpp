#include "app/ai/blocks/ai_message_block_factory.h"

#include "app/ai/blocks/ai_chat_user_layout_change_notification.h"
#include "app/ai/blocks/ai_markdown_summary_widget.h"
#include "app/ai/blocks/ai_measured_label.h"
#include "app/ai/blocks/ai_mermaid_diagram_widget.h"
#include "app/ui/orvane_colors.h"

#include <QFrame>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvane {
namespace {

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
    if (!body.trimmed().isEmpty())
        layout->addWidget(blockPlainLabel(body, OrvaneColors::text, box));
    return box;
}

// The work log: its caption as a header that opens the details, and the
// trailing view under it whether open or closed.
class StandInWorkLogBlock final : public QWidget {
public:
    StandInWorkLogBlock(const AiWorkLogBlockInput &input, QWidget *trailing, QWidget *parent) : QWidget(parent)
    {
        setObjectName(AiMessageBlockFactory::workLogKey(input.messageId));
        auto *layout = blockColumn(this);
        m_header = new QToolButton(this);
        m_header->setObjectName(QStringLiteral("worklog-header"));
        m_header->setAutoRaise(true);
        m_header->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // A tool button shows its text as plain text.
        m_header->setText(input.headerLabel);
        m_header->setCheckable(true);
        layout->addWidget(m_header);
        QStringList details;
        if (!input.combinedThinking.trimmed().isEmpty())
            details << input.combinedThinking.trimmed();
        if (!input.activities.isEmpty())
            details << (input.activities.size() == 1 ? QStringLiteral("1 step")
                                                     : QStringLiteral("%1 steps").arg(input.activities.size()));
        m_details = blockPlainLabel(details.join(QStringLiteral("\n\n")), OrvaneColors::mutedText, this);
        m_details->setObjectName(QStringLiteral("worklog-details"));
        m_details->setVisible(false);
        layout->addWidget(m_details);
        if (trailing)
            layout->addWidget(trailing);
        QObject::connect(m_header, &QToolButton::toggled, this, [this](bool open) {
            m_details->setVisible(open);
            AiChatUserLayoutChangeNotification::dispatch(this);
        });
    }

private:
    QToolButton *m_header;
    QLabel *m_details;
};

} // namespace

AiMessageBlockFactory &AiMessageBlockFactory::standard()
{
    static AiMessageBlockFactory factory;
    return factory;
}

QWidget *AiMessageBlockFactory::statusSteps(const QList<AiStatusStep> &steps, bool isStreaming, QWidget *parent)
{
    auto *column = new QWidget(parent);
    column->setObjectName(QStringLiteral("status-steps"));
    auto *layout = blockColumn(column, 2);
    // Neighbouring steps of one look share a label: a long run makes a
    // thousand steps, and a label each would cost a frame to lay out.
    QStringList run;
    QRgb runColor = 0;
    bool runActive = false;
    const auto flush = [&] {
        if (!run.isEmpty())
            layout->addWidget(blockPlainLabel(run.join(QLatin1Char('\n')), runColor, column, runActive));
        run.clear();
    };
    for (const AiStatusStep &step : steps) {
        const QRgb color = step.isFinished() ? OrvaneColors::mutedText
                           : step.isActive && isStreaming ? OrvaneColors::text
                                                          : OrvaneColors::faintText;
        if (!run.isEmpty() && (color != runColor || step.isActive != runActive))
            flush();
        runColor = color;
        runActive = step.isActive;
        run << step.label;
    }
    flush();
    return column;
}

QWidget *AiMessageBlockFactory::commentary(const QString &text, bool live, QWidget *parent)
{
    QLabel *label = blockPlainLabel(text, live ? OrvaneColors::text : OrvaneColors::mutedText, parent);
    label->setObjectName(QStringLiteral("commentary"));
    label->setContentsMargins(14, 0, 14, 0);
    return label;
}

QWidget *AiMessageBlockFactory::workLog(const AiWorkLogBlockInput &input, QWidget *trailing, QWidget *parent)
{
    return new StandInWorkLogBlock(input, trailing, parent);
}

QWidget *AiMessageBlockFactory::summary(const QString &summary, bool isStreaming, QWidget *parent)
{
    auto *widget = new AiMarkdownSummaryWidget(summary, isStreaming, parent);
    widget->setObjectName(QStringLiteral("summary"));
    return widget;
}

QWidget *AiMessageBlockFactory::question(const QString &messageId, const AiQuestionPrompt &question, QWidget *parent)
{
    QStringList options;
    for (const AiQuestionOption &option : question.options)
        options << QStringLiteral("• ") + option.label;
    const QString body = options.isEmpty() ? question.prompt
                                           : question.prompt + QLatin1Char('\n') + options.join(QLatin1Char('\n'));
    return blockLabelledBox(QStringLiteral("Question"), body, questionKey(messageId, question.id), parent);
}

QWidget *AiMessageBlockFactory::diagram(const QString &source, QWidget *parent)
{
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
    return blockLabelledBox(QStringLiteral("Report"), report.title, QStringLiteral("report"), parent);
}

QWidget *AiMessageBlockFactory::designBrief(const AiDesignBrief &brief, QWidget *parent)
{
    return blockLabelledBox(QStringLiteral("Design brief"), QStringLiteral("%1 entries").arg(brief.entries.size()),
                            QStringLiteral("design-brief"), parent);
}

QWidget *AiMessageBlockFactory::planCanvas(const QString &messageId, QWidget *parent)
{
    // Offered under every finished reply; it shows only a plan that the
    // reply carries, which the plan renderer reads. Until then it takes no room.
    auto *canvas = new QWidget(parent);
    canvas->setObjectName(QStringLiteral("plan-canvas-") + messageId);
    canvas->setFixedHeight(0);
    return canvas;
}

} // namespace orvane
