#include "app/ai/blocks/ai_status_step_rows_widget.h"

#include "app/ai/blocks/ai_work_log_colors.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_shimmer.h"
#include "app/ui/theme_values.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace orvane {
namespace {

constexpr qsizetype kMostMeasuredTexts = 20'000;

// The width of a step's text as drawn in the font `fontKey` names. A long
// run's card is made again each time its steps change, and all but the new
// steps were measured before; measuring a thousand texts costs whole frames.
// Only the UI thread lays cards out.
double measuredAdvance(const QString &fontKey, const QFontMetricsF &metrics, const QString &text)
{
    static QString measuredIn;
    static QHash<QString, double> advances;
    if (fontKey != measuredIn || advances.size() > kMostMeasuredTexts) {
        advances.clear();
        measuredIn = fontKey;
    }
    const auto known = advances.constFind(text);
    if (known != advances.cend())
        return *known;
    const double advance = metrics.horizontalAdvance(text);
    advances.insert(text, advance);
    return advance;
}

// A width the step's text surely does not exceed as drawn, found without
// shaping it: its characters' advances and a line's height of slack for
// kerning. A plan of a thousand steps that lands at once would otherwise be
// shaped step by step in one frame. Only for text of the Latin blocks, where
// each character adds its own advance to a line; none for other text.
std::optional<double> latinWidthBound(const QString &fontKey, const QFontMetricsF &metrics, const QString &text)
{
    static QString boundIn;
    static std::array<double, 0x300> advances;
    if (fontKey != boundIn) {
        advances.fill(-1);
        boundIn = fontKey;
    }
    double width = metrics.height();
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        if (code < 0x20 || code >= 0x300)
            return std::nullopt;
        double &advance = advances[code];
        if (advance < 0)
            advance = metrics.horizontalAdvance(QString(c));
        width += advance;
    }
    return width;
}

} // namespace

AiStatusStepRowsWidget::AiStatusStepRowsWidget(const QList<AiStatusStep> &steps, bool streaming, QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setSteps(steps, streaming);
}

AiStatusStepRowsWidget::ShownRow AiStatusStepRowsWidget::rowFor(const AiStatusStep &step, bool streaming)
{
    ShownRow row;
    row.text = step.isSkipped ? step.label + QStringLiteral(" (skipped)") : step.label;
    row.icon = AiStepIconPainter::stepIcon(step, streaming);
    if (step.isActive) {
        row.color = AiWorkLogColors::primaryText;
    } else if (step.isDone) {
        row.color = AiWorkLogColors::mutedText;
    } else if (step.isSkipped) {
        row.color = withAlpha(AiWorkLogColors::mutedText, qAlpha(AiWorkLogColors::mutedText) / 255.0 * 0.8);
        row.struckThrough = true;
    } else {
        row.color = AiWorkLogColors::secondaryText;
    }
    return row;
}

void AiStatusStepRowsWidget::setSteps(const QList<AiStatusStep> &steps, bool streaming)
{
    QList<ShownRow> rows;
    rows.reserve(steps.size());
    for (const AiStatusStep &step : steps)
        rows.append(rowFor(step, streaming));
    const bool sameText = rows.size() == m_rows.size()
                          && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
                                        [](const ShownRow &a, const ShownRow &b) { return a.text == b.text; });
    m_rows = std::move(rows);
    const auto busy = std::count_if(m_rows.cbegin(), m_rows.cend(),
                                    [](const ShownRow &row) { return row.icon == AiStepIconKind::busy; });
    while (qsizetype(m_busyMarks.size()) > busy) {
        delete m_busyMarks.back();
        m_busyMarks.pop_back();
    }
    while (qsizetype(m_busyMarks.size()) < busy) {
        auto *mark = new OrvaneBusyMark(AiStepIconPainter::kBox, this);
        mark->show();
        m_busyMarks.push_back(mark);
    }
    // Heights depend on the texts alone; a change of marks or colours only repaints.
    if (!sameText)
        invalidate();
    m_painted.clear();
    placeBusyMarks();
    update();
}

QList<AiStatusStepRowsWidget::ShownRow> AiStatusStepRowsWidget::shownRows() const { return m_rows; }

// Resolved against the widget's own font as a painter would resolve it: what
// the font leaves open (the letter spacing) must be measured as drawn.
QFont AiStatusStepRowsWidget::rowFont() const { return orvaneFont(CustomTextSize::size11(this)).resolve(font()); }

double AiStatusStepRowsWidget::lineBox() const { return CustomTextSize::size11(this) * kLineHeight; }

void AiStatusStepRowsWidget::invalidate()
{
    m_laid.fill(Laid{});
    m_painted.clear();
    updateGeometry();
}

const std::vector<AiStatusStepRowsWidget::RowLayout> &AiStatusStepRowsWidget::layoutFor(int width) const
{
    width = std::max(width, 1);
    for (const Laid &known : m_laid) {
        if (known.width == width)
            return known.rows;
    }
    Laid &laid = m_laid[m_nextLaid];
    m_nextLaid = (m_nextLaid + 1) % m_laid.size();
    laid.width = width;
    std::vector<RowLayout> &made = laid.rows;
    made.clear();
    made.reserve(size_t(m_rows.size()));
    const QFont font = rowFont();
    const QFontMetricsF metrics(font);
    const QString fontKey = font.key();
    const double box = lineBox();
    const double textWidth = std::max(1.0, double(width) - AiStepIconPainter::kBox - kIconGap);
    double top = 0;
    for (const ShownRow &shown : m_rows) {
        RowLayout row;
        row.top = top;
        // Most steps fit on one line; only the long ones pay for a line break.
        const std::optional<double> bound = latinWidthBound(fontKey, metrics, shown.text);
        if ((bound && *bound <= textWidth) || measuredAdvance(fontKey, metrics, shown.text) <= textWidth) {
            row.lines << shown.text;
        } else {
            QTextLayout text(shown.text, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            text.setTextOption(option);
            text.beginLayout();
            for (QTextLine line = text.createLine(); line.isValid(); line = text.createLine()) {
                line.setLineWidth(textWidth);
                row.lines << shown.text.mid(line.textStart(), line.textLength());
            }
            text.endLayout();
            if (row.lines.isEmpty())
                row.lines << QString();
        }
        row.height = box * double(row.lines.size());
        top += row.height + kRowGap;
        made.push_back(std::move(row));
    }
    return made;
}

int AiStatusStepRowsWidget::heightForWidth(int width) const
{
    const std::vector<RowLayout> &rows = layoutFor(width);
    if (rows.empty())
        return 0;
    return int(std::ceil(rows.back().top + rows.back().height));
}

QSize AiStatusStepRowsWidget::sizeHint() const
{
    const int width = testAttribute(Qt::WA_Resized) && this->width() > 0 ? this->width() : 320;
    return QSize(width, heightForWidth(width));
}

QSize AiStatusStepRowsWidget::minimumSizeHint() const { return QSize(0, 0); }

void AiStatusStepRowsWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_painted.clear();
    placeBusyMarks();
}

bool AiStatusStepRowsWidget::event(QEvent *event)
{
    // The text size follows the height of the window the card lands in.
    if (event->type() == QEvent::ParentChange)
        invalidate();
    return QWidget::event(event);
}

void AiStatusStepRowsWidget::placeBusyMarks()
{
    if (m_busyMarks.empty())
        return;
    const std::vector<RowLayout> &rows = layoutFor(width());
    const double box = lineBox();
    size_t next = 0;
    for (int i = 0; i < m_rows.size() && next < m_busyMarks.size() && size_t(i) < rows.size(); ++i) {
        if (m_rows.at(i).icon != AiStepIconKind::busy)
            continue;
        const double y = rows[size_t(i)].top + (box - AiStepIconPainter::kBox) / 2;
        m_busyMarks[next++]->move(0, int(std::lround(y)));
    }
}

void AiStatusStepRowsWidget::paintEvent(QPaintEvent *event)
{
    if (m_rows.isEmpty() || size().isEmpty())
        return;
    QPainter painter(this);
    if (height() > kMaxCachedHeight) {
        paintRows(painter, event->rect());
        return;
    }
    m_painted.draw(*this, painter, [this](QPainter &cache) { paintRows(cache, rect()); });
}

void AiStatusStepRowsWidget::paintRows(QPainter &painter, const QRect &dirty) const
{
    const std::vector<RowLayout> &rows = layoutFor(width());
    if (rows.empty())
        return;
    const QFont font = rowFont();
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const double box = lineBox();
    const double ascentShift = (box - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
    const double textLeft = AiStepIconPainter::kBox + kIconGap;
    // Rows are in order of their tops: start at the first one that reaches the dirty part.
    auto it = std::lower_bound(rows.cbegin(), rows.cend(), double(dirty.top()),
                               [](const RowLayout &row, double top) { return row.top + row.height < top; });
    for (; it != rows.cend() && it->top <= dirty.bottom(); ++it) {
        const ShownRow &row = m_rows.at(int(it - rows.cbegin()));
        const QRectF iconBox(0, it->top + (box - AiStepIconPainter::kBox) / 2, AiStepIconPainter::kBox,
                             AiStepIconPainter::kBox);
        AiStepIconPainter::paint(painter, iconBox, row.icon);
        painter.setPen(QColor::fromRgba(row.color));
        double lineTop = it->top;
        for (const QString &line : it->lines) {
            painter.drawText(QPointF(textLeft, lineTop + ascentShift), line);
            if (row.struckThrough) {
                painter.save();
                painter.setPen(QPen(withAlphaColor(AiWorkLogColors::mutedText, 0.7), 1));
                const double middle = lineTop + box / 2;
                painter.drawLine(QPointF(textLeft, middle), QPointF(textLeft + metrics.horizontalAdvance(line), middle));
                painter.restore();
            }
            lineTop += box;
        }
    }
}

} // namespace orvane
