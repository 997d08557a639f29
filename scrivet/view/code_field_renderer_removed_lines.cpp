/*
 * Paints blocks of removed text, which are not part of the document, as coloured rows between its
 * real lines. Each block is anchored below its `afterLine`, pushed down by the blocks stacked
 * before it, and drawn row by row with a background, a gutter marker and clipped text. Rows
 * outside the viewport are skipped.
 */
#include "scrivet/view/code_field_renderer.h"
#include "scrivet/view/scrivet_scroll_controller.h"

#include <QPainter>

#include <algorithm>

namespace orvane {

namespace {

// The top byte is alpha. `QColor::fromRgba` keeps it, while constructing a `QColor` directly from
// the value would make it opaque.
constexpr QRgb kRemovedLineFallbackText = 0xAAE53935;
constexpr double kRemovedLineMarkerWidth = 3;

} // namespace

void CodeFieldRenderer::_drawVirtualRemovedLines(QPainter &painter, QPointF offset, bool foldAware)
{
    const QList<VirtualRemovedBlock> blocks = controller->virtualRemovedBlocks();
    if (blocks.isEmpty())
        return;
    const qint64 lineCount = controller->lineCount();
    const double scrollTop = vscrollController ? vscrollController->ruruvPixels() : 0.0;
    const double viewport = vscrollController && vscrollController->hasClients()
                                ? vscrollController->ruruvViewportDimension()
                                : _boxRect().height();
    const double hScroll = lineWrap || !hscrollController ? 0.0 : hscrollController->ruruvPixels();
    const double boxWidth = _boxRect().width();
    for (qsizetype k = 0; k < blocks.size(); ++k) {
        const VirtualRemovedBlock &block = blocks[k];
        const double baseY = _getLineYOffset(std::clamp<qint64>(block.afterLine + 1, 0, lineCount), foldAware);
        // Adds the height of earlier blocks in the list anchored at or above this one. An earlier
        // block "a\nb" has two rows, so at a line height of 20 it moves this one down by 40.
        double stacking = 0;
        for (qsizetype j = 0; j < k; ++j)
            if (blocks[j].afterLine <= block.afterLine)
                stacking += double(blocks[j].content.count(QLatin1Char('\n')) + 1) * _lineHeight;
        const QStringList rows = block.content.split(QLatin1Char('\n'));
        const QColor textColor =
            block.textStyle.color.isValid() ? block.textStyle.color : QColor::fromRgba(kRemovedLineFallbackText);
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const double top = baseY + stacking + double(r) * _lineHeight + offset.y() + innerPadding.top() - scrollTop;
            if (top + _lineHeight < offset.y())
                continue;
            // Rows go downwards, so the first one below the viewport ends the block, whereas one
            // above it is merely skipped.
            if (top > offset.y() + viewport)
                break;
            const QRectF row(offset.x(), top, boxWidth, _lineHeight);
            painter.fillRect(row, block.backgroundColor);
            // The marker ends at the gutter's right edge: with a gutter of 72 it covers 69 to 72.
            // Like the background it ignores horizontal scroll, and empty rows get both.
            painter.fillRect(QRectF(offset.x() + _gutterWidth - kRemovedLineMarkerWidth, top, kRemovedLineMarkerWidth,
                                    _lineHeight),
                             textColor);
            if (rows[r].isEmpty())
                continue;
            // A removed row wraps like any line but owns only one row's
            // height: what would spill over the lines below is cut off.
            painter.save();
            painter.setClipRect(row, Qt::IntersectClip);
            const Paragraph paragraph = _buildParagraph(rows[r], _paragraphWidth());
            painter.setPen(textColor);
            QTextLayout::FormatRange all;
            all.start = 0;
            all.length = int(rows[r].size());
            all.format.setForeground(textColor);
            paragraph->draw(&painter, QPointF(offset.x() + _gutterWidth + innerPadding.left() - hScroll, top), {all});
            painter.restore();
        }
    }
}

} // namespace orvane
