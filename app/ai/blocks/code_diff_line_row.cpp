/*
 * Paints a single diff line. The constructor cuts the code into changed and unchanged pieces and
 * turns them into text formats, once. Height queries and painting then share layoutCode, which
 * wraps the code for a given width, so the measured height matches what is drawn. Separator rows
 * skip the pieces and the layout and paint just a centred mark.
 */
#include "app/ai/blocks/code_diff_line_row.h"

#include "app/ai/model/text_diff_helper.h"

#include "scrivet/highlight/lexer_highlight_engine.h"

#include <QFileInfo>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace orvane {

CodeDiffLineRow::CodeDiffLineRow(const AiDiffLine &line, const IntraLineRanges &changed,
                                 const CodeDiffRowMetrics &metrics, const CodeDiffPalette &palette, QWidget *parent)
    : QWidget(parent), m_line(line), m_metrics(metrics), m_palette(palette), m_separator(isSeparatorLine(line))
{
    setObjectName(QStringLiteral("codeDiffLineRow"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (!m_separator)
        buildPieces(changed);
}

// The missing line numbers matter: a real context line whose text equals the separator has a
// number and stays an ordinary row.
bool CodeDiffLineRow::isSeparatorLine(const AiDiffLine &line)
{
    return line.type == AiDiffLineType::context && line.text == TextDiffHelper::hunkSeparator() && !line.oldLine
           && !line.newLine;
}

// Takes the part after the last dot in lower case, so "App.Test.TSX" gives "tsx" and so
// "typescript". An empty result makes buildPieces skip the highlighter.
QString CodeDiffLineRow::languageForPath(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("dart"))
        return QStringLiteral("dart");
    if (suffix == QLatin1String("js") || suffix == QLatin1String("jsx") || suffix == QLatin1String("mjs")
        || suffix == QLatin1String("cjs"))
        return QStringLiteral("javascript");
    if (suffix == QLatin1String("ts") || suffix == QLatin1String("tsx"))
        return QStringLiteral("typescript");
    if (suffix == QLatin1String("css") || suffix == QLatin1String("scss"))
        return QStringLiteral("css");
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm") || suffix == QLatin1String("xml")
        || suffix == QLatin1String("svg"))
        return QStringLiteral("xml");
    if (suffix == QLatin1String("json") || suffix == QLatin1String("arb"))
        return QStringLiteral("json");
    if (suffix == QLatin1String("yaml") || suffix == QLatin1String("yml"))
        return QStringLiteral("yaml");
    return {};
}

// For "foo(bar)" with the range 4 to 7, the pieces are "foo(", "bar" changed, and ")". Joined in
// order, the pieces give codeText() again, which the format offsets below depend on.
void CodeDiffLineRow::buildPieces(const IntraLineRanges &changed)
{
    const QString text = codeText();
    qsizetype at = 0;
    const auto add = [this, &text](qsizetype from, qsizetype to, bool inside) {
        if (to > from)
            m_pieces.append({text.mid(from, to - from), inside});
    };
    for (const IntraLineRange &range : changed) {
        // Clamping to `at` and the text size keeps pieces in order and free of overlap. After a
        // range ending at 7, one of 2 to 6 shrinks to 7 to 7, and `add` drops it as empty.
        const qsizetype start = std::clamp(range.start, at, text.size());
        const qsizetype end = std::clamp(range.end, start, text.size());
        add(at, start, false);
        add(start, end, true);
        at = end;
    }
    add(at, text.size(), false);

    // Each piece is highlighted on its own, so a changed range never takes
    // its colour from what surrounds it.
    const QColor highlight =
        m_line.type == AiDiffLineType::add ? m_palette.addedHighlight : m_palette.removedHighlight;
    qsizetype offset = 0;
    for (const Piece &piece : m_pieces) {
        HighlightPieces spans;
        if (!m_metrics.languageId.isEmpty()) {
            try {
                spans = LexerHighlightEngine::bundled().highlight(m_metrics.languageId, piece.text);
            } catch (const HighlightError &) {
                spans.clear();
            }
        }
        // Without a language, after a highlighter error or with no spans returned, the whole piece
        // becomes one span with an empty class name, so it still gets a format and any changed
        // ground.
        if (spans.isEmpty())
            spans.append({0, piece.text.size(), QString()});
        for (const HighlightPiece &span : spans) {
            QTextLayout::FormatRange range;
            // Spans count from the start of their piece, formats from the start of the code: "bar"
            // at offset 4 turns span 0 into position 4.
            range.start = int(offset + span.start);
            range.length = int(span.length);
            range.format.setForeground(m_palette.syntax.value(span.className, m_palette.text));
            if (piece.changed)
                range.format.setBackground(highlight);
            m_formats.append(range);
        }
        offset += piece.text.size();
    }
}

QString CodeDiffLineRow::numberText() const
{
    if (m_separator)
        return {};
    // An added line shows its new number. Other lines prefer the old one, so a context line with
    // old 10 and new 12 shows 10.
    const std::optional<qint64> number =
        m_line.type == AiDiffLineType::add ? m_line.newLine : (m_line.oldLine ? m_line.oldLine : m_line.newLine);
    return number ? QString::number(*number) : QString();
}

QString CodeDiffLineRow::signText() const
{
    if (m_separator)
        return {};
    switch (m_line.type) {
    case AiDiffLineType::add: return QStringLiteral("+");
    case AiDiffLineType::remove: return QStringLiteral("-");
    case AiDiffLineType::context: break;
    }
    return QStringLiteral(" ");
}

QString CodeDiffLineRow::codeText() const
{
    if (m_separator)
        return QStringLiteral("···");
    return m_line.text.isEmpty() ? QStringLiteral(" ") : m_line.text;
}

QColor CodeDiffLineRow::background() const
{
    if (m_separator)
        return {};
    switch (m_line.type) {
    case AiDiffLineType::add: return m_palette.addedBackground;
    case AiDiffLineType::remove: return m_palette.removedBackground;
    case AiDiffLineType::context: break;
    }
    return {};
}

// An invalid colour means the row has no accent; the number and sign colours and the painting test
// for that and fall back to muted tones or draw no bar.
QColor CodeDiffLineRow::accent() const
{
    if (m_separator)
        return {};
    switch (m_line.type) {
    case AiDiffLineType::add: return m_palette.addition;
    case AiDiffLineType::remove: return m_palette.deletion;
    case AiDiffLineType::context: break;
    }
    return {};
}

QColor CodeDiffLineRow::numberColour() const
{
    const QColor edge = accent();
    return edge.isValid() ? CodeDiffPalette::faded(edge, 0.85) : CodeDiffPalette::faded(m_palette.muted, 0.7);
}

QColor CodeDiffLineRow::signColour() const
{
    const QColor edge = accent();
    return edge.isValid() ? edge : CodeDiffPalette::faded(m_palette.muted, 0.5);
}

// Left edge of the code column: with a gutter of 16 it is 4 + 16 + 14 = 34. Painting and wrapping
// both use it.
int CodeDiffLineRow::codeLeft() const
{
    return kEdgeWidth + m_metrics.gutterWidth + kSignWidth;
}

double CodeDiffLineRow::singleLineHeight() const
{
    return m_metrics.fontSize * m_metrics.lineHeight;
}

QFont CodeDiffLineRow::codeFont(bool semibold) const
{
    QFont font(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    // Qt rejects pixel sizes of zero or less, hence the floor of 1.
    font.setPixelSize(std::max(1, int(std::lround(m_metrics.fontSize))));
    if (semibold)
        font.setWeight(QFont::DemiBold);
    return font;
}

// The returned reference lasts until a call with a different width replaces the kept layout, so
// callers should use it at once.
const QTextLayout &CodeDiffLineRow::layoutCode(int width) const
{
    // Text, font and formats are fixed once the row is built: only the
    // width changes a layout.
    if (m_layout && m_layoutWidth == width)
        return *m_layout;
    auto layout = std::make_unique<QTextLayout>(codeText(), codeFont());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->setFormats(m_formats.toVector());
    // At width 200 and a gutter of 16 the code gets 200 - 34 - 8 = 158 pixels. The floor of 1
    // covers rows narrower than their own margins.
    const double lineWidth = std::max(1, width - codeLeft() - kCodeRightPadding);
    const double step = singleLineHeight();
    // Starts one pixel down, level with the number and sign boxes in paintEvent; heightForWidth
    // adds 2 for this pixel and one at the bottom.
    double y = 1;
    layout->beginLayout();
    for (QTextLine textLine = layout->createLine(); textLine.isValid(); textLine = layout->createLine()) {
        textLine.setLineWidth(lineWidth);
        // Centred in the line box, so 1.45 spreads evenly above and below.
        textLine.setPosition(QPointF(0, y + (step - textLine.height()) / 2));
        y += step;
    }
    layout->endLayout();
    m_layout = std::move(layout);
    m_layoutWidth = width;
    return *m_layout;
}

int CodeDiffLineRow::heightForWidth(int width) const
{
    if (m_separator)
        return int(std::ceil(singleLineHeight())) + 2 * kSeparatorPadding;
    const int lines = std::max(1, layoutCode(width).lineCount());
    // At font size 11 and factor 1.45 a line takes 15.95, so two wrapped lines need ceil(31.9) + 2
    // = 34. Rounding the total rather than each line avoids adding up fractions.
    return int(std::ceil(lines * singleLineHeight())) + 2;
}

QSize CodeDiffLineRow::sizeHint() const
{
    // The width at which the code fits on one line without wrapping.
    const int width = codeLeft() + kCodeRightPadding + QFontMetrics(codeFont()).horizontalAdvance(codeText());
    return {width, heightForWidth(width)};
}

QSize CodeDiffLineRow::minimumSizeHint() const
{
    // The height is measured with 1000 pixels for the code. At the minimum width itself nearly
    // every character would wrap, and the row would demand a huge minimum height.
    return {codeLeft() + kCodeRightPadding, heightForWidth(codeLeft() + kCodeRightPadding + 1000)};
}

void CodeDiffLineRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double step = singleLineHeight();
    if (m_separator) {
        painter.setFont(codeFont());
        painter.setPen(m_palette.muted);
        painter.drawText(QRectF(0, kSeparatorPadding, width(), step), Qt::AlignCenter, codeText());
        return;
    }
    const QColor ground = background();
    if (ground.isValid())
        painter.fillRect(rect(), ground);
    const QColor edge = accent();
    // The bar covers the first text line only, while the ground fills the whole row even when the
    // code wraps.
    if (edge.isValid())
        painter.fillRect(QRectF(0, 0, kEdgeWidth, step + 2), edge);

    // Starts 6 pixels into the gutter and ends 2 before its end, the 8 that gutterWidthFor adds to
    // the digits.
    const QRectF numberBox(kEdgeWidth + 6, 1, std::max(0, m_metrics.gutterWidth - 8), step);
    // A monospace face has tabular figures of its own.
    painter.setFont(codeFont());
    painter.setPen(numberColour());
    // The clip keeps a number from spilling into the sign column and must be undone before the
    // sign and the code are drawn.
    painter.save();
    painter.setClipRect(numberBox);
    painter.drawText(numberBox, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, numberText());
    painter.restore();

    painter.setFont(codeFont(true));
    painter.setPen(signColour());
    painter.drawText(QRectF(kEdgeWidth + m_metrics.gutterWidth, 1, kSignWidth, step), Qt::AlignLeft | Qt::AlignVCenter,
                     signText());

    // Drawn at y 0 because the line positions already include the top pixel.
    layoutCode(width()).draw(&painter, QPointF(codeLeft(), 0));
}

} // namespace orvane
