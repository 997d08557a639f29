/*
 * Lays out a usage report as a popup: a header, the fill figures, the segmented bar and a
 * scrolling list of rows and notes. The content is built once, in the constructor, from the inputs
 * the panel keeps; nothing here updates it for a later report. The static functions turn a report
 * into texts and rows without touching a widget, and buildContent() arranges what they return.
 * Afterwards the panel reacts to its buttons, which call the callbacks in the inputs, and to the
 * pointer entering or leaving the bar, which its event filter sees.
 */
#include "app/ai/composer_bar/ai_context_usage_panel.h"

#include "app/ai/composer_bar/ai_context_segmented_bar.h"
#include "app/ai/markup/conversation_context_helper.h"
#include "app/ui/dialog_close_button.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_popup_panel.h"
#include "app/ui/theme_helper.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace orvane {
namespace {

// A small pill or dot in a segment's colour.
class UsageSwatch final : public QWidget {
public:
    UsageSwatch(const QColor &color, QSize size, bool round) : m_color(color), m_round(round) { setFixedSize(size); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        // Half the height rounds the ends of a pill, 3 for one of 12 by 6. Half the width makes a
        // square swatch a circle, 4 for one of 8 by 8.
        const double r = m_round ? width() / 2.0 : height() / 2.0;
        p.drawRoundedRect(QRectF(rect()), r, r);
    }

private:
    QColor m_color;
    bool m_round;
};

QLabel *contextUsageLabel(const QString &text, QRgb color, bool bold = false)
{
    auto *label = new QLabel;
    // Plain text keeps Qt from reading a label that happens to contain markup as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(false);
    QFont font = label->font();
    if (bold)
        font.setBold(true);
    label->setFont(font);
    // The HexArgb form carries the alpha along; the default name() would drop it and draw a
    // translucent colour as opaque.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(color).name(QColor::HexArgb)));
    return label;
}

QLabel *contextUsageNote(const QString &text, QRgb color)
{
    QLabel *label = contextUsageLabel(text, color);
    label->setWordWrap(true);
    return label;
}

QFrame *usageDivider()
{
    auto *line = new QFrame;
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(QColor::fromRgba(OrvaneColors::hairline).name(QColor::HexArgb)));
    return line;
}

QString usageCompactTokens(qint64 tokens) { return ConversationContextHelper::_formatCompactNumber(tokens); }

} // namespace

// buildContent() reads m_inputs, so the inputs are moved into the member before the body runs. The
// widgets it creates without a parent get one when they are added to a layout or handed to the
// scroll area.
AiContextUsagePanel::AiContextUsagePanel(AiContextUsagePanelInputs inputs, QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("AiContextUsagePanel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new OrvanePopupPanel(buildContent(), double(panelWidth)));
    setMaximumHeight(panelMaxHeight);
}

QString AiContextUsagePanel::percentText(const AiContextUsageReport &report)
{
    return QString::number(report.percentFull()) + QStringLiteral("% full");
}

// Caps the used figure at the window, so 210000 tokens in a window of 200000 read as 200000. With
// a window below 1 there is nothing to cap against: the used figure is shown as it is and the
// window as 0.
QString AiContextUsagePanel::tokensText(const AiContextUsageReport &report)
{
    const qint64 window = report.windowTokens;
    const qint64 billing = report.billingContextTokens();
    const qint64 used = window >= 1 ? std::min(billing, window) : billing;
    return ConversationContextHelper::formatTokenCountPrecise(used) + QStringLiteral(" / ") +
           usageCompactTokens(std::max<qint64>(window, 0)) + QStringLiteral(" tokens");
}

// An empty draft gets no row, while other segments without tokens stay in the list and are drawn
// muted. The rows come from panelSegments() and the bar's cells from windowFillSegments(), so the
// two need not match one to one.
QList<AiContextSegment> AiContextUsagePanel::rowSegments(const AiContextUsageReport &report,
                                                         const QSet<QString> &hidden)
{
    QList<AiContextSegment> rows;
    for (const AiContextSegment &segment : report.panelSegments()) {
        if (hidden.contains(segment.id))
            continue;
        if (segment.id == QLatin1String("draft") && segment.tokens < 1)
            continue;
        rows << segment;
    }
    return rows;
}

// Gives one to three notes in a fixed order: the general explanation, the limit warning if the
// report is near its limit, then the count of dropped messages. buildContent() finds the warning
// by its position, so a note inserted before it would take over the warning colour.
QStringList AiContextUsagePanel::notes(const AiContextUsageReport &report)
{
    QStringList notes;
    if (!report.lastRunSegments().isEmpty())
        notes << QStringLiteral(
            "The total is the live context window from the latest model call, plus anything added since. Loaded "
            "context is the part of that window the line items do not cover. Last run is billed usage for that "
            "call. Older chat auto-compacts near 100% into a summary plus a recoverable history file.");
    else
        notes << QStringLiteral(
            "Counts use the live context window when the model has reported one, otherwise Orvane's token "
            "estimator. Older chat auto-compacts near 100% into a summary plus a recoverable history file.");
    const QString limit = usageCompactTokens(std::max<qint64>(report.windowTokens, 0));
    // Near the limit, the wording depends on whether messages were already dropped: none yet
    // announces a summary to come, one or more says it has been done.
    if (report.isNearLimit()) {
        if (report.droppedMessageCount <= 0)
            notes << QStringLiteral("Near the ") + limit +
                         QStringLiteral(" token limit. Older chat will auto-summarize before the next send.");
        else
            notes << QStringLiteral("Context is full. Older chat is auto-summarized so usage stays within ") + limit +
                         QStringLiteral(" tokens.");
    }
    if (report.droppedMessageCount > 0) {
        // The dropped messages count as summarized only if the summary segment holds tokens. With
        // 12 dropped and a summary of 300 tokens the note says they were compacted; with a summary
        // of 0, or none, it says they are outside the window.
        const bool summarized = std::any_of(report.segments.begin(), report.segments.end(), [](const AiContextSegment &s) {
            return s.id == QLatin1String("summarized") && s.tokens > 0;
        });
        notes << QString::number(report.droppedMessageCount) +
                     (summarized ? QStringLiteral(" older message(s) compacted into conversation summary")
                                 : QStringLiteral(" older message(s) outside the active window"));
    }
    return notes;
}

// The header, figures and bar stay in place, while everything from the segment rows down goes into
// the scroll area, so long notes cannot push the close button out of view.
QWidget *AiContextUsagePanel::buildContent()
{
    const AiContextUsageReport &report = m_inputs.report;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->addWidget(contextUsageLabel(QStringLiteral("Context Usage"), OrvaneColors::text, true), 1);
    // The callback is looked up at the click and may be unset, in which case the button does
    // nothing.
    auto *close = new DialogCloseButton([this] {
        if (m_inputs.onClose)
            m_inputs.onClose();
    });
    m_close = close;
    header->addWidget(close);
    column->addLayout(header);

    auto *figures = new QHBoxLayout;
    m_percent = contextUsageLabel(percentText(report), report.isNearLimit() ? OrvaneColors::amber : OrvaneColors::text, true);
    figures->addWidget(m_percent);
    figures->addStretch(1);
    m_tokens = contextUsageLabel(tokensText(report), OrvaneColors::mutedText);
    figures->addWidget(m_tokens);
    column->addLayout(figures);

    m_bar = new AiContextSegmentedBar;
    m_bar->setReport(report);
    m_bar->setHiddenSegmentIds(m_inputs.hiddenSegmentIds);
    // Makes the bar's events pass through eventFilter() first, which is how the bar learns that it
    // is hovered.
    m_bar->installEventFilter(this);
    column->addWidget(m_bar);

    auto *list = new QWidget;
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    for (const AiContextSegment &segment : rowSegments(report, m_inputs.hiddenSegmentIds)) {
        const bool empty = segment.tokens < 1;
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new UsageSwatch(segment.color, QSize(12, 6), false));
        row->addWidget(contextUsageLabel(segment.label, empty ? OrvaneColors::mutedText : OrvaneColors::text), 1);
        row->addWidget(contextUsageLabel(usageCompactTokens(segment.tokens), empty ? OrvaneColors::mutedText : OrvaneColors::text));
        rows->addLayout(row);
    }
    const QList<AiContextSegment> lastRun = report.lastRunSegments();
    if (!lastRun.isEmpty()) {
        rows->addWidget(usageDivider());
        rows->addWidget(contextUsageLabel(QStringLiteral("Last run"), OrvaneColors::mutedText, true));
        for (const AiContextSegment &segment : lastRun) {
            auto *line = new QHBoxLayout;
            line->setSpacing(8);
            QColor dot = segment.color;
            dot.setAlphaF(0.9f);
            line->addWidget(new UsageSwatch(dot, QSize(8, 8), true));
            line->addWidget(contextUsageLabel(segment.label, OrvaneColors::text), 1);
            line->addWidget(contextUsageLabel(usageCompactTokens(segment.tokens), OrvaneColors::text, true));
            rows->addLayout(line);
        }
    }
    const QStringList texts = notes(report);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // Near the limit, the note at index 1 is the limit warning. Otherwise index 1, if present,
        // is the dropped-message note, which stays muted.
        const bool warning = report.isNearLimit() && i == 1;
        QLabel *note = contextUsageNote(texts[i], warning ? OrvaneColors::amber : OrvaneColors::mutedText);
        note->setObjectName(QStringLiteral("context-usage-note"));
        rows->addWidget(note);
    }
    // Without excluded messages there is nothing to include again, so neither the divider nor the
    // button is created.
    if (m_inputs.excludedMessageCount > 0) {
        rows->addWidget(usageDivider());
        auto *includeAll = new OrvaneButton(QStringLiteral("Include all"), ThemeHelper::orvaneToolbarGhostChipButtonStyle(QMarginsF(8, 4, 8, 4)));
        includeAll->setIconName(QStringLiteral("unfold_more"));
        connect(includeAll, &QAbstractButton::clicked, this, [this] {
            if (m_inputs.onIncludeAll)
                m_inputs.onIncludeAll();
        });
        m_includeAll = includeAll;
        rows->addWidget(includeAll, 0, Qt::AlignLeft);
    }
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // With no sideways scrolling, the list is held to the viewport's width and the wrapping notes
    // break their lines there.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(list);
    // Both the viewport and the list would otherwise paint their own background over the popup
    // panel's.
    scroll->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    // The stretch gives the list the height left under the fixed parts; what does not fit within
    // panelMaxHeight is scrolled.
    column->addWidget(scroll, 1);
    return content;
}

// Sets the hover state and the gap together: entering gives a gap of 2.4, leaving closes it to 0.
// The event is then passed to the base class instead of being swallowed, so the bar still receives
// its own enter and leave events.
bool AiContextUsagePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_bar && (event->type() == QEvent::Enter || event->type() == QEvent::Leave)) {
        const bool hovered = event->type() == QEvent::Enter;
        m_bar->setHovered(hovered);
        m_bar->setGap(hovered ? AiContextSegmentedBar::hoverGapFor() : 0.0);
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace orvane
