/*
 * Paints the strip beside the text: background, colour bars, line numbers and fold icons. Drawing
 * starts at the line found for the top edge and walks down, adding up row heights, until a row
 * begins below the bottom edge or the lines end. Shaped numbers and icons share one cache tied to
 * the current number font, so repaints reuse them until the family or size changes. Line tops,
 * wrapped heights and the set of hidden lines come from the renderer's layout code, and that set
 * must be brought up to date before the walk reads it.
 */
#include "scrivet/view/code_field_renderer.h"
#include "scrivet/view/scrivet_scroll_controller.h"
#include "scrivet/view/scrivet_style_records.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace orvane {

namespace {

constexpr double kGutterFoldGlyphMargin = 2;
constexpr double kGutterColorBarWidth = 3;
// Shapes kept before the cache starts again: a few screens of numbers.
constexpr qsizetype kGutterShapeLimit = 4096;

// QFont takes pixel sizes as whole numbers above zero, so 13.6 becomes 14, and 0.3, which rounds
// to 0, is raised to 1.
QFont gutterFont(const QString &family, double size, int weight = QFont::Normal)
{
    QFont font(family);
    font.setPixelSize(std::max(1, qRound(size)));
    font.setWeight(QFont::Weight(weight));
    return font;
}

QStaticText gutterStaticText(const QString &text, const QFont &font)
{
    QStaticText shaped(text);
    shaped.setTextFormat(Qt::PlainText);
    shaped.setPerformanceHint(QStaticText::AggressiveCaching);
    // Laying out now, with the font the painter will use, spares the first draw that work. Drawing
    // under another font would make QStaticText lay the text out again.
    shaped.prepare(QTransform(), font);
    return shaped;
}

} // namespace

// Looks the number up by value, or shapes it in the current gutter font. The reference points into
// the cache, which a later call may clear or grow, so finish with it before asking for another
// number.
const CodeFieldRenderer::GutterGlyphs &CodeFieldRenderer::_gutterNumber(qint64 number)
{
    // Clearing comes before the lookup, so it can't invalidate the entry about to be returned.
    if (_gutterShapes.numbers.size() >= kGutterShapeLimit)
        _gutterShapes.numbers.clear();
    auto it = _gutterShapes.numbers.find(number);
    if (it == _gutterShapes.numbers.end()) {
        const QString text = QString::number(number);
        const QFontMetricsF metrics(_gutterShapes.font);
        it = _gutterShapes.numbers.insert(
            number, GutterGlyphs{gutterStaticText(text, _gutterShapes.font), metrics.horizontalAdvance(text)});
    }
    return *it;
}

void CodeFieldRenderer::_drawGutter(QPainter &painter, QPointF offset, qint64 endLine, double topY, double bottomY,
                                    const QRegion &region)
{
    // Emptied ahead of the early return too, so a document without lines keeps no rows from the
    // last paint. Afterwards the list holds just the rows drawn by this call.
    _paintedLineNumbers.clear();
    const GutterStyle &style = *_gutterStyle;
    const double boxHeight = _boxRect().height();
    painter.save();
    painter.setClipRect(QRectF(offset.x(), offset.y(), _gutterWidth, boxHeight), Qt::IntersectClip);
    painter.fillRect(QRectF(offset.x(), offset.y(), _gutterWidth, boxHeight), style.backgroundColor);
    // Going on would clamp to the range 0 to -1, which std::clamp doesn't allow. The restore still
    // has to match the save above.
    if (endLine <= 0) {
        painter.restore();
        return;
    }
    const double fontSize = style.lineNumberStyle.fontSize.value_or(_config.textStyle.fontSize.value_or(14));
    const QString family =
        style.lineNumberStyle.fontFamily.isEmpty() ? _config.textStyle.fontFamily : style.lineNumberStyle.fontFamily;
    ScrivetController &c = *controller;
    const EditorSelection selection = c.selection();
    const qint64 caretLine = c.getLineAtOffset(std::clamp<qint64>(selection.extentOffset, 0, c.length()));
    // With nothing selected the range stays -1 to -2, which no line can lie in, so the caret's
    // line alone counts as active.
    qint64 selectedFrom = -1;
    qint64 selectedTo = -2;
    if (!selection.isCollapsed()) {
        const qint64 a = c.getLineAtOffset(std::clamp<qint64>(selection.start(), 0, c.length()));
        const qint64 b = c.getLineAtOffset(std::clamp<qint64>(selection.end(), 0, c.length()));
        selectedFrom = std::min(a, b);
        selectedTo = std::max(a, b);
    }
    QColor inactive = style.lineNumberStyle.color.value_or(QColor::fromRgba(0xFF9E9E9E));
    inactive.setAlpha(kInactiveLineNumberAlpha);
    // The loop reads _hasFoldedLines and _foldedLineSet directly, so a pending rebuild has to
    // happen first.
    _ensureFoldedLineCacheValid();
    const bool foldsActive = _hasFoldedLines;
    const qint64 first = std::clamp<qint64>(_findVisibleLineByYPosition(topY), 0, endLine - 1);
    const double scrollTop = vscrollController ? vscrollController->ruruvPixels() : 0.0;
    // Numbers are cached by value, without their font, so a new family or size must drop them. The
    // icons go with them.
    if (_gutterShapes.family != family || _gutterShapes.size != fontSize) {
        _gutterShapes = GutterShapes{};
        _gutterShapes.family = family;
        _gutterShapes.size = fontSize;
        _gutterShapes.font = gutterFont(family, fontSize);
        const QFontMetricsF metrics(_gutterShapes.font);
        _gutterShapes.height = metrics.height();
    }
    painter.setFont(_gutterShapes.font);
    // y counts text rows alone. Removed blocks are added per line in top; adding them to y would
    // count the same block again for each later line.
    double y = _getLineYOffset(first, foldsActive);
    for (qint64 line = first; line < endLine; ++line) {
        // Skipped before y moves on, so the next visible line takes the hidden line's place.
        if (foldsActive && _foldedLineSet.contains(line))
            continue;
        const double h = lineWrap ? _getWrappedLineHeight(line) : _lineHeight;
        const double top = y + _getVirtualRemovedVisualOffset(line);
        if (top > bottomY)
            break;
        // A row the region leaves out keeps what it showed: a caret blink or
        // a typed key repaints its own rows, not every number on screen.
        const double rowTop = innerPadding.top() + top - scrollTop;
        // The number can be taller than its row, so the larger height is tested, and toAlignedRect
        // rounds outwards to whole pixels.
        if (top + h >= topY &&
            region.intersects(QRectF(0, rowTop, _gutterWidth, std::max(h, _gutterShapes.height)).toAlignedRect())) {
            const bool active = line == caretLine || (selectedFrom <= line && line <= selectedTo);
            const QColor color = active ? style.activeLineNumberColor : inactive;
            _drawGutterDecorations(painter, offset, line, top, h);
            const GutterGlyphs &number = _gutterNumber(line + 1);
            // Centres the number: a gutter of 60 and a number 20 wide give 20. With folding on and
            // a font size of 14 it moves left to 13, leaving room for the icon.
            double x = offset.x() + (_gutterWidth - number.width) / 2;
            if (enableFolding)
                x -= fontSize / 2;
            const double numberTop = offset.y() + rowTop;
            painter.setPen(color);
            painter.drawStaticText(QPointF(x, numberTop), number.text);
            _paintedLineNumbers.append({line, QRectF(x, numberTop, number.width, _gutterShapes.height), color});
            if (enableFolding) {
                // A range that starts and ends on the same line has nothing to hide, so it gets no
                // icon.
                const FoldRange::Ptr range = _getFoldRangeAtLine(line);
                if (range && range->startLine < range->endLine) {
                    const ScrivetIcon &icon = range->isFolded ? style.foldedIcon : style.unfoldedIcon;
                    // The icon is given top - scrollTop, not rowTop, because _drawFoldIcon adds
                    // the top padding itself.
                    if (!icon.codePoint.isNull())
                        _drawFoldIcon(painter, offset, icon.fontFamily, icon.codePoint, color, fontSize,
                                      top - scrollTop);
                }
            }
        }
        // Also reached for rows outside the region; without it the rows below them would be drawn
        // too high.
        y += h;
    }
    painter.restore();
}

// Both ends of a decoration's line range are included. Where bars overlap, the one later in the
// list covers the earlier. lineHeight is the full wrapped height, so a bar runs unbroken past all
// rows of its line.
void CodeFieldRenderer::_drawGutterDecorations(QPainter &painter, QPointF offset, qint64 line, double lineTop,
                                               double lineHeight)
{
    const QList<GutterDecoration> decorations = controller->gutterDecorations();
    if (decorations.isEmpty())
        return;
    const double scrollTop = vscrollController ? vscrollController->ruruvPixels() : 0.0;
    for (const GutterDecoration &decoration : decorations) {
        if (decoration.startLine > line || line > decoration.endLine ||
            decoration.type != GutterDecorationType::colorBar)
            continue;
        const double y = offset.y() + innerPadding.top() + lineTop - scrollTop;
        painter.fillRect(QRectF(offset.x(), y, kGutterColorBarWidth, lineHeight), decoration.color);
    }
}

void CodeFieldRenderer::_drawFoldIcon(QPainter &painter, QPointF offset, const QString &fontFamily, QChar glyph,
                                      const QColor &color, double size, double lineTop)
{
    // The line breaks keep the parts apart: without them size 1 with glyph "2" and size 12 with a
    // different glyph could run together.
    const QString key = fontFamily + QLatin1Char('\n') + QString::number(size) + QLatin1Char('\n') + glyph;
    auto it = _gutterShapes.icons.find(key);
    if (it == _gutterShapes.icons.end()) {
        const QFont font = gutterFont(fontFamily, size);
        const QString text(glyph);
        const QFontMetricsF metrics(font);
        it = _gutterShapes.icons.insert(key, {font, GutterGlyphs{gutterStaticText(text, font), metrics.horizontalAdvance(text)},
                                              metrics.height()});
    }
    const GutterShapes::Icon &icon = *it;
    const double x = offset.x() + _gutterWidth - icon.glyphs.width - kGutterFoldGlyphMargin;
    // Centred in one editor row, not in the wrapped height, so the icon stays beside the first
    // row. A row of 20 and an icon of 14 leave 3 above it.
    const double y = offset.y() + innerPadding.top() + lineTop + (_lineHeight - icon.height) / 2;
    // The caller sets the number font once before its loop, so the icon font must not outlast this
    // call.
    painter.save();
    painter.setFont(icon.font);
    painter.setPen(color);
    painter.drawStaticText(QPointF(x, y), icon.glyphs.text);
    painter.restore();
}

} // namespace orvane
