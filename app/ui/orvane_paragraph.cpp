/*
 * Lays out wrapped text with a fixed line height and an optional line limit whose last line ends
 * in an ellipsis. Measuring, painting and the line queries all go through layoutFor, which keeps
 * one layout for the last width asked. Changes to text, style or limit drop that layout through
 * invalidate, and the next query builds it again.
 */
#include "app/ui/orvane_paragraph.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include <cmath>

namespace orvane {

OrvaneParagraph::OrvaneParagraph(const QString &text, const TextStyleSpec &style, QWidget *parent)
    : QWidget(parent), m_text(text), m_style(style)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask heightForWidth only when the policy carries this flag; without it, wrapped text
    // would get the height of the size hint.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setFont(m_style.font());
}

OrvaneParagraph::~OrvaneParagraph() = default;

void OrvaneParagraph::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    invalidate();
}

void OrvaneParagraph::setStyle(const TextStyleSpec &style)
{
    m_style = style;
    setFont(m_style.font());
    invalidate();
}

void OrvaneParagraph::setMaxLines(std::optional<int> maxLines)
{
    if (maxLines == m_maxLines)
        return;
    m_maxLines = maxLines;
    invalidate();
}

// The cached layout is keyed by width alone, so anything else that affects it has to come through
// here.
void OrvaneParagraph::invalidate()
{
    m_layout = Layout{};
    updateGeometry();
    update();
}

// With a multiplier the box follows the font size, not the metrics: size 14 x 1.5 = 21. Without
// one it is ascent plus descent, with no leading.
double OrvaneParagraph::lineBoxHeight() const
{
    const QFontMetricsF fm(m_style.font());
    if (!m_style.lineHeight)
        return fm.ascent() + fm.descent();
    return m_style.size * *m_style.lineHeight;
}

// The returned reference holds until the next call with another width or the next invalidate, both
// of which replace the layout.
const OrvaneParagraph::Layout &OrvaneParagraph::layoutFor(int width) const
{
    // A widget not yet laid out can be 0 wide; such widths share the layout for 1.
    width = std::max(width, 1);
    if (m_layout.text && m_layout.width == width)
        return m_layout;
    Layout layout;
    layout.width = width;
    // Line feeds of the text are forced breaks inside the one paragraph.
    QString shown = m_text;
    // One character replaces one character, so positions in the layout are also valid in m_text,
    // which the elision and shownLines rely on.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    layout.text = std::make_unique<QTextLayout>(shown, m_style.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    layout.text->setTextOption(option);
    const QFontMetricsF fm(m_style.font());
    const double box = lineBoxHeight();
    const double naturalHeight = fm.ascent() + fm.descent();
    // Splits the box in the proportion of ascent to descent. Ascent 12 and descent 4 in a box of
    // 24 put the baseline at 12 x 24 / 16 = 18.
    const double above = naturalHeight > 0 ? fm.ascent() * box / naturalHeight : 0.0;
    layout.text->beginLayout();
    int count = 0;
    for (;;) {
        QTextLine line = layout.text->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // Subtracting the line's own ascent puts each baseline at count x box + above, 18 and 42
        // in that example, even if a fallback font makes one line taller.
        line.setPosition(QPointF(0, count * box + above - line.ascent()));
        ++count;
    }
    layout.text->endLayout();
    layout.shown = count;
    // An unset, zero or negative limit means no limit.
    if (m_maxLines && *m_maxLines > 0 && count > *m_maxLines) {
        layout.shown = *m_maxLines;
        layout.elided = true;
        // The last line runs on as far as its paragraph goes and is cut
        // where it meets the edge; one that ends at a forced break still
        // shows the ellipsis after its own text.
        const int start = layout.text->lineAt(layout.shown - 1).textStart();
        int end = m_text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = int(m_text.size());
        QString rest = m_text.mid(start, end - start);
        const QChar ellipsis(0x2026);
        QString cut = fm.elidedText(rest, Qt::ElideRight, width);
        // The rest can fit the width when a forced break ends it, and then elidedText adds
        // nothing. With a limit of 1, "One\nTwo" gives "One", so the ellipsis is appended after
        // trimming spaces and the result is cut again in case it no longer fits.
        if (!cut.endsWith(ellipsis)) {
            while (rest.endsWith(QLatin1Char(' ')))
                rest.chop(1);
            cut = fm.elidedText(rest + ellipsis, Qt::ElideRight, width);
        }
        layout.elidedLast = cut;
    }
    m_layout = std::move(layout);
    return m_layout;
}

// At least one line high, and rounded up over the whole block: 3 lines of 19.6 make 58.8, so 59.
int OrvaneParagraph::heightForWidth(int width) const
{
    const int lines = std::max(1, layoutFor(width).shown);
    return int(std::ceil(lines * lineBoxHeight()));
}

QSize OrvaneParagraph::sizeHint() const
{
    const QFontMetricsF fm(m_style.font());
    QString oneLine = m_text;
    // Breaks count as spaces here, so the width is that of all the text joined on one line, up to
    // the cap.
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Wide enough for the text on one line, but a long text wraps at about
    // sixty average characters rather than asking for the whole screen.
    const int natural = int(std::ceil(fm.horizontalAdvance(oneLine)));
    const int width = std::max(1, std::min(natural, int(std::ceil(fm.averageCharWidth() * 60))));
    return QSize(width, heightForWidth(width));
}

QSize OrvaneParagraph::minimumSizeHint() const { return QSize(0, int(std::ceil(lineBoxHeight()))); }

int OrvaneParagraph::shownLineCount() const { return layoutFor(width()).shown; }

bool OrvaneParagraph::isElided() const { return layoutFor(width()).elided; }

QStringList OrvaneParagraph::shownLines() const
{
    const Layout &layout = layoutFor(width());
    QStringList lines;
    for (int i = 0; i < layout.shown; ++i) {
        if (layout.elided && i == layout.shown - 1) {
            lines << layout.elidedLast;
            break;
        }
        const QTextLine line = layout.text->lineAt(i);
        // Trimming removes the space or line feed at which the line was broken.
        lines << m_text.mid(line.textStart(), line.textLength()).trimmed();
    }
    return lines;
}

void OrvaneParagraph::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The layout is not dropped here: painting asks for the new width, and layoutFor rebuilds it
    // if that differs.
    update();
}

void OrvaneParagraph::paintEvent(QPaintEvent *)
{
    const Layout &layout = layoutFor(width());
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(m_style.color.value_or(palette().color(QPalette::WindowText)));
    p.setFont(m_style.font());
    for (int i = 0; i < layout.shown; ++i) {
        const QTextLine line = layout.text->lineAt(i);
        if (layout.elided && i == layout.shown - 1) {
            // The cut text is not part of the layout, so it is drawn as a plain string with the
            // painter's font, on the baseline of the line it replaces.
            p.drawText(QPointF(0, line.y() + line.ascent()), layout.elidedLast);
            break;
        }
        line.draw(&p, QPointF(0, 0));
    }
}

} // namespace orvane
