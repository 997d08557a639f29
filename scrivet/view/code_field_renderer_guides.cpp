/*
 * Paints the marks that accompany the text: indent guides, column rulers, boxes around matching
 * brackets and the text being composed by an input method. Horizontal positions are measured in
 * laid-out paragraphs and vertical ones come from the line's top in the view, so the marks follow
 * the font, wrapping and folds. Guides, bracket partners, line texts and paragraphs are cached
 * between paints and are reused here without checking them against the document, so an edit has to
 * drop them. Guides, rulers and bracket boxes are also recorded in _stats as they are drawn. The
 * composition painting stores its caret and width, which _updateImeGeometry later reads.
 */
#include "scrivet/view/code_field_renderer.h"

#include "scrivet/native/editor_native_api.h"
#include "scrivet/view/scrivet_animation_value.h"
#include "scrivet/view/scrivet_scroll_controller.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTextLine>

#include <algorithm>

namespace orvane {

namespace {

// A cached fold that starts further above the first painted line than this is not considered for a
// guide.
constexpr qint64 kGuideScanLinesAbove = 500;
constexpr int kGuideInactiveAlpha = 100;
constexpr double kGuideActiveWidth = 1.0;
constexpr double kGuideInactiveWidth = 0.5;
constexpr int kRulerAlpha = 90;
constexpr double kBracketStrokeWidth = 1.2;
constexpr double kBracketBoxRadius = 2;
constexpr int kCompositionUnderlineAlpha = 150;
constexpr double kCompositionCaretWidth = 1.5;

QString guidesTrimRight(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

bool guidesIsBracketBefore(QChar ch) { return QStringLiteral("{}[]()").contains(ch); }

// Right at the caret only opening brackets count, while before the caret both kinds do; see
// _getBracketPairAtCursor.
bool guidesIsOpeningBracket(QChar ch) { return QStringLiteral("{[(").contains(ch); }

// A composing or shifted text laid out on one row, no width limit.
std::unique_ptr<QTextLayout> guidesPlainLayout(const QString &text, const QFont &font, const QColor &color,
                                               std::optional<QColor> underline)
{
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option(Qt::AlignLeft);
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    QTextCharFormat format;
    format.setForeground(color);
    if (underline) {
        format.setFontUnderline(true);
        format.setUnderlineColor(*underline);
    }
    QTextLayout::FormatRange range;
    range.start = 0;
    range.length = int(text.size());
    range.format = format;
    // The format covers the whole text and is set before the lines are created, as it takes part
    // in the layout.
    layout->setFormats({range});
    layout->beginLayout();
    // A line needs a width before it can be measured or drawn. This one is large enough never to
    // matter, and the loop picks up further rows if the text itself contains a line break.
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine())
        line.setLineWidth(1e9);
    layout->endLayout();
    return layout;
}

double guidesLongestRow(const QTextLayout &layout)
{
    double width = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        width = std::max(width, layout.lineAt(i).naturalTextWidth());
    return width;
}

} // namespace

// Returns a copy, because a later insertion into the cache may move its entries and would leave a
// reference dangling.
QString CodeFieldRenderer::_cachedLineText(qint64 line)
{
    auto cached = _lineTextCache.constFind(line);
    if (cached == _lineTextCache.cend())
        cached = _lineTextCache.insert(line, controller->getLineText(line));
    return *cached;
}

// Lays out that many spaces and measures them, so the result follows the real advance of the font
// instead of a multiplied character width.
double CodeFieldRenderer::_measureTextColumnWidth(int columns) const
{
    if (columns < 1)
        return 0;
    const QString spaces(columns, QLatin1Char(' '));
    const Paragraph paragraph = _buildParagraph(spaces);
    return paragraph->lineCount() > 0 ? paragraph->lineAt(0).cursorToX(int(spaces.size())) : 0.0;
}

// A block opened by a bracket or a tag normally ends with a line that holds its closer, and the
// guide should stop above that line.
bool CodeFieldRenderer::_shouldShortenGuideToPreviousLine(const QString &text)
{
    const QString trimmed = guidesTrimRight(text);
    if (trimmed.endsWith(QLatin1Char('{')) || trimmed.endsWith(QLatin1Char('(')) || trimmed.endsWith(QLatin1Char('[')))
        return true;
    return _extractOpeningTagName(text).has_value();
}

// ---------------------------------------------------------------- indent guides

void CodeFieldRenderer::_drawIndentGuides(QPainter &painter, QPointF offset, qint64 first, qint64 last,
                                          bool foldsActive, const QColor &textColor)
{
    if (!_config.enableGuideLines)
        return;
    ScrivetController &c = *controller;
    const qint64 lineCount = c.lineCount();
    if (lineCount == 0 || last < first)
        return;
    last = std::min(last, lineCount - 1);
    // A selection without a valid offset may be negative; clamped, it counts as the start of the
    // document.
    const qint64 caretLine = c.getLineAtOffset(std::clamp<qint64>(c.selection().extentOffset, 0, c.length()));
    const qint64 scanStart = std::clamp<qint64>(first - kGuideScanLinesAbove, 0, first);
    // Only block start lines are read, a few per paint: fetching the
    // whole stretch from 500 lines above would cost more than the guides.
    const auto textOf = [this](qint64 line) { return _cachedLineText(line); };

    std::vector<FoldRange::Ptr> foldBlocks;
    // The cache is ordered by start line, so the walk begins at the first candidate and ends
    // behind the last painted line. Null entries stand for lines without a fold.
    for (auto it = _foldRangeCache.lower_bound(scanStart); it != _foldRangeCache.end() && it->first <= last; ++it)
        if (it->second)
            foldBlocks.push_back(it->second);

    QList<CodeFieldIndentGuide> guides;
    QSet<qint64> collectedStarts;
    // Here the end is exclusive: the guide runs from the top of line start + 1 to the top of line
    // end.
    const auto addBlock = [&](qint64 start, qint64 end, qint64 columns, qint64 level, const QString &text) {
        if (start >= end)
            return;
        // A cached guide is taken over without comparing its end or indentation, so the entry must
        // go whenever the block changes.
        const auto cached = _indentGuideCache.constFind(start);
        if (cached != _indentGuideCache.cend() && !cached->isEmpty()) {
            for (const CodeFieldIndentGuide &guide : *cached) {
                guides.append(guide);
                collectedStarts.insert(guide.startLine);
            }
            return;
        }
        qint64 guideEnd = end;
        // For a block from 10 to an exclusive end of 20 that opens with a brace, the guide ends at
        // 19 and so stops above the closing line. The clamp is valid because start < end was
        // checked above.
        if (_shouldShortenGuideToPreviousLine(text))
            guideEnd = std::clamp<qint64>(end - 1, start + 1, end);
        double guideX = 0;
        if (columns >= 1) {
            // Tabs count one column, like spaces.
            qsizetype walked = 0;
            while (walked < text.size() && walked < columns &&
                   (text.at(walked) == QLatin1Char(' ') || text.at(walked) == QLatin1Char('\t')))
                ++walked;
            if (walked > 0) {
                // The indentation is laid out as it stands in the line, so a tab gets its drawn
                // width although it counts as one column.
                const Paragraph paragraph = _buildParagraph(text.left(walked));
                guideX = paragraph->lineCount() > 0 ? paragraph->lineAt(0).cursorToX(int(walked)) : 0.0;
            }
        }
        CodeFieldIndentGuide guide;
        guide.startLine = start;
        guide.endLine = std::max(guideEnd, start + 2);
        guide.indentLevel = level;
        guide.guideX = guideX;
        // Stored even when the block ends above the painted lines, which saves measuring it again
        // in a later paint.
        _indentGuideCache.insert(start, {guide});
        if (guide.endLine >= first) {
            guides.append(guide);
            collectedStarts.insert(start);
        }
    };

    const QList<GuideBlock> blocks =
        EditorNativeApi::guidesComputeViewport(c.rope().handle(), quint64(first), quint64(last), 1);
    for (const GuideBlock &block : blocks)
        addBlock(block.startLine, block.endLine, block.leadingColumns, block.indentLevel, textOf(block.startLine));
    // Cached folds add blocks that the native result did not contribute; a start already collected
    // is skipped, otherwise its guide would be drawn twice.
    for (const FoldRange::Ptr &range : foldBlocks) {
        if (collectedStarts.contains(range->startLine))
            continue;
        const QString text = textOf(range->startLine);
        const int columns = _measureLeadingIndentColumns(text);
        auto level = _indentLevelCache.constFind(range->startLine);
        if (level == _indentLevelCache.cend())
            level = _indentLevelCache.insert(range->startLine, columns);
        // A fold's end line belongs to the block, while addBlock expects the line after it.
        addBlock(range->startLine, range->endLine + 1, columns, *level, text);
    }

    // The innermost guide around the caret is the active one.
    qsizetype active = -1;
    for (qsizetype i = 0; i < guides.size(); ++i) {
        const CodeFieldIndentGuide &g = guides.at(i);
        if (g.startLine <= caretLine && caretLine < g.endLine &&
            (active < 0 || g.endLine - g.startLine < guides.at(active).endLine - guides.at(active).startLine))
            active = i;
    }

    const double viewport = vscrollController ? vscrollController->ruruvViewportDimension() : _boxRect().height();
    const double originX = _markOriginX(offset);
    QColor inactiveColor = textColor;
    inactiveColor.setAlpha(kGuideInactiveAlpha);
    painter.save();
    for (qsizetype i = 0; i < guides.size(); ++i) {
        const CodeFieldIndentGuide &g = guides.at(i);
        // The minimum height set above can push the end past the last line, so both ends are
        // limited to the line count.
        const double top = _markLineTop(offset, std::min(g.startLine + 1, lineCount), foldsActive);
        const double bottom = _markLineTop(offset, std::min(g.endLine, lineCount), foldsActive);
        if (bottom < offset.y() || top > offset.y() + viewport)
            continue;
        const double x = originX + g.guideX;
        // Scrolled sideways, a guide could otherwise run across the gutter or beyond the box.
        if (x < offset.x() + _gutterWidth || x > offset.x() + _boxRect().width())
            continue;
        // A block can span thousands of lines, but the stroke is cut to the visible part.
        const QLineF line(x, std::clamp(top, offset.y(), offset.y() + viewport), x,
                          std::clamp(bottom, offset.y(), offset.y() + viewport));
        const bool isActive = i == active;
        painter.setPen(QPen(isActive ? textColor : inactiveColor, isActive ? kGuideActiveWidth : kGuideInactiveWidth));
        painter.drawLine(line);
        _stats.paintedGuides.append({g, line, isActive});
    }
    painter.restore();
}

// ---------------------------------------------------------------- column rulers

void CodeFieldRenderer::_drawColumnRulers(QPainter &painter, QPointF offset, const QColor &textColor)
{
    QColor color = textColor;
    color.setAlpha(kRulerAlpha);
    const QRectF box = _boxRect();
    const double originX = _markOriginX(offset);
    painter.save();
    painter.setPen(QPen(color, 1.0));
    for (const int column : columnRulerColumns) {
        if (column < 1)
            continue;
        const double x = originX + _measureTextColumnWidth(column);
        // Rulers stay inside the padding as well, whereas guides may enter it.
        if (x < offset.x() + _gutterWidth + innerPadding.left() || x > offset.x() + box.width() - innerPadding.right())
            continue;
        painter.drawLine(QLineF(x, offset.y(), x, offset.y() + box.height()));
        _stats.paintedRulers.append(x);
    }
    painter.restore();
}

// ---------------------------------------------------------------- bracket boxes

std::optional<qint64> CodeFieldRenderer::_findMatchingBracket(qint64 offset)
{
    // A stored empty result means that the bracket was looked up and has no partner, so it is not
    // searched for again.
    const auto cached = _bracketMatchCache.constFind(offset);
    if (cached != _bracketMatchCache.cend())
        return *cached;
    std::optional<qint64> partner;
    const std::shared_ptr<RopeBridge> &rope = controller->rope().handle();
    // The native search takes a 32-bit offset. Brackets beyond that range are treated as having no
    // partner, since the cast below would change their position.
    if (offset >= 0 && offset < controller->rope().length() && offset <= std::numeric_limits<qint32>::max()) {
        const qint64 found = EditorNativeApi::foldsFindMatchingBracket(rope, qint32(offset));
        if (found >= 0)
            partner = found;
    }
    _bracketMatchCache.insert(offset, partner);
    return partner;
}

std::optional<std::pair<qint64, qint64>> CodeFieldRenderer::_getBracketPairAtCursor()
{
    if (_bracketHighlightPaused)
        return std::nullopt;
    const ScrivetController &c = *controller;
    const qint64 caret = controller->selection().extentOffset;
    const qint64 length = c.rope().length();
    if (caret < 0 || length == 0)
        return std::nullopt;
    // The bracket before the caret has priority. With the caret at 3 behind "(a)", offset 2 is
    // tried and pairs with 0. If that bracket has no partner, the one at the caret still gets its
    // chance.
    if (caret > 0 && caret <= length) {
        const QString before = c.rope().charAt(caret - 1);
        if (!before.isEmpty() && guidesIsBracketBefore(before.at(0)))
            if (const std::optional<qint64> partner = _findMatchingBracket(caret - 1))
                return std::pair<qint64, qint64>(caret - 1, *partner);
    }
    if (caret < length) {
        const QString at = c.rope().charAt(caret);
        if (!at.isEmpty() && guidesIsOpeningBracket(at.at(0)))
            if (const std::optional<qint64> partner = _findMatchingBracket(caret))
                return std::pair<qint64, qint64>(caret, *partner);
    }
    return std::nullopt;
}

void CodeFieldRenderer::_drawBracketHighlight(QPainter &painter, QPointF offset, qint64 first, qint64 last,
                                              bool foldsActive, const QColor &textColor)
{
    ScrivetController &c = *controller;
    const EditorSelection selection = c.selection();
    // Boxes are left out for a real selection, while highlighting is paused, and while a dirty
    // range is pending, when stored offsets may not match the text.
    if (selection.start() < 0 || selection.end() < 0 || !selection.isCollapsed() || _bracketHighlightPaused ||
        c.dirtyRange.has_value())
        return;
    const std::optional<std::pair<qint64, qint64>> pair = _getBracketPairAtCursor();
    if (!pair)
        return;
    // The two ends are judged separately, so one box is drawn even if the partner is outside the
    // painted lines or inside a fold.
    for (const qint64 bracket : {pair->first, pair->second}) {
        const qint64 line = c.getLineAtOffset(std::clamp<qint64>(bracket, 0, c.length()));
        if (line < first || line > last || (foldsActive && _isLineFolded(line)))
            continue;
        _drawBracketBox(painter, offset, bracket, line, foldsActive, textColor);
    }
}

void CodeFieldRenderer::_drawBracketBox(QPainter &painter, QPointF offset, qint64 bracketOffset, qint64 line,
                                        bool foldsActive, const QColor &color)
{
    const qint64 column = bracketOffset - controller->getLineStartOffset(line);
    const QString text = _cachedLineText(line);
    // The offset has to fall on a character of the line; the position behind the last one has no
    // glyph to enclose.
    if (column < 0 || column >= ScrivetController::utf16ToScalarOffset(text, text.size()))
        return;
    Paragraph paragraph = _paragraphCache.value(line);
    if (!paragraph) {
        paragraph = _buildHighlightedParagraph(line, text, _paragraphWidth());
        _paragraphCache.insert(line, paragraph);
    }
    // Offsets count scalars but the layout counts UTF-16 units: a bracket at column 1 behind a
    // surrogate pair is at index 2.
    const int index = int(ScrivetController::scalarToUtf16Offset(text, column));
    const std::optional<std::pair<double, double>> edges = _glyphEdges(paragraph, text, index);
    if (!edges)
        return;
    const QTextLine row = paragraph->lineForTextPosition(index);
    // In a wrapped line the bracket may sit on a later row, whose own y is added to the top of the
    // line.
    const double top = _markLineTop(offset, line, foldsActive) + row.y() - 1;
    // The box leaves 1.5 of room on either side: a glyph from 100 to 108 gets a box from 98.5 to
    // 109.5.
    const QRectF box(_markOriginX(offset) + edges->first - 1.5, top, edges->second - edges->first + 3,
                     _lineHeight + 2.5);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, kBracketStrokeWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, kBracketBoxRadius, kBracketBoxRadius);
    painter.restore();
    _stats.paintedBracketBoxes.append(box);
}

// ---------------------------------------------------------------- composition

void CodeFieldRenderer::_drawImeComposition(QPainter &painter, QPointF offset, bool foldsActive)
{
    // Reset before the early returns, so that a finished or unpainted composition does not leave
    // its old caret and width for _updateImeGeometry.
    _imeCompositionCaretX = 0;
    _imeCompositionWidth = 0;
    ScrivetController &c = *controller;
    const std::optional<ImeComposition> &composition = c.imeComposition();
    if (!composition || composition->text.isEmpty())
        return;
    const qint64 start = std::clamp<qint64>(composition->startOffset, 0, c.length());
    const qint64 line = c.getLineAtOffset(start);
    if (foldsActive && _isLineFolded(line))
        return;
    const double rowY = _markLineTop(offset, line, foldsActive);
    const double viewport = vscrollController ? vscrollController->ruruvViewportDimension() : _boxRect().height();
    if (rowY + _lineHeight < offset.y() || rowY > offset.y() + viewport)
        return;
    const QString text = _cachedLineText(line);
    const qint64 scalars = ScrivetController::utf16ToScalarOffset(text, text.size());
    const qint64 column = std::clamp<qint64>(start - c.getLineStartOffset(line), 0, scalars);
    const int index = int(ScrivetController::scalarToUtf16Offset(text, column));
    Paragraph paragraph = _paragraphCache.value(line);
    if (!paragraph)
        paragraph = _buildHighlightedParagraph(line, text, _paragraphWidth());
    // An empty line or a composition at column 0 starts at the line's origin; elsewhere it starts
    // behind the glyph before the insertion point, on that glyph's row.
    double insertionX = 0;
    double rowTop = 0;
    if (!text.isEmpty() && column > 0)
        std::tie(insertionX, rowTop) = _caretXAndRowTop(paragraph, text, index);

    // The same fallbacks as the rest of the paint: dark text on white.
    const auto root = _config.editorTheme.constFind(QStringLiteral("root"));
    const bool hasRoot = root != _config.editorTheme.cend();
    const QColor textColor = _config.textStyle.color ? *_config.textStyle.color
                             : hasRoot && root->color ? *root->color
                                                      : QColor(Qt::black);
    const QColor patchColor = hasRoot && root->background ? *root->background : QColor(Qt::white);
    QColor underline = textColor;
    underline.setAlpha(kCompositionUnderlineAlpha);
    const std::unique_ptr<QTextLayout> composing = guidesPlainLayout(composition->text, _uiFont, textColor, underline);
    const double width = guidesLongestRow(*composing);
    double lineWidth = 0;
    for (int i = 0; i < paragraph->lineCount(); ++i)
        lineWidth = std::max(lineWidth, paragraph->lineAt(i).naturalTextWidth());
    const QPointF patchTopLeft(_markOriginX(offset) + insertionX, rowY + rowTop);
    // The composed text is not in the document yet, so the old glyphs from the insertion point on
    // are painted over. With a line width of 200, an insertion at 80 and a composition 30 wide,
    // the patch measures 120 + 30 + 2 = 152. An insertion beyond the measured width adds nothing
    // negative.
    painter.fillRect(QRectF(patchTopLeft, QSizeF(std::max(0.0, lineWidth - insertionX) + width + 2, _lineHeight)),
                     patchColor);
    composing->draw(&painter, patchTopLeft);
    // The covered remainder of the line is drawn again, moved right by the width of the
    // composition. It uses one plain colour and a single row, since it bypasses the highlighted
    // paragraph.
    if (column < scalars) {
        const std::unique_ptr<QTextLayout> rest = guidesPlainLayout(text.mid(index), _uiFont, textColor, std::nullopt);
        rest->draw(&painter, patchTopLeft + QPointF(width, 0));
    }
    double caretX = 0;
    if (composition->cursorOffset >= 1 && composing->lineCount() > 0) {
        // The cursor offset is limited to the composed text. The row is looked up by the character
        // before the caret, so a caret at the very end still finds the row that ends there.
        // Offsets below 1 leave the caret at the start.
        const int caretIndex = int(std::min<qint64>(composition->cursorOffset, composition->text.size()));
        caretX = composing->lineForTextPosition(std::max(0, caretIndex - 1)).cursorToX(caretIndex);
    }
    _imeCompositionCaretX = caretX;
    _imeCompositionWidth = width;
    // The caret shows only with focus and during the visible half of the blink.
    if (focusNode && focusNode() && caretBlinkController && caretBlinkController->value() > 0.5)
        painter.fillRect(QRectF(patchTopLeft.x() + caretX, patchTopLeft.y(), kCompositionCaretWidth, _lineHeight),
                         _caretPainter);
}

} // namespace orvane
