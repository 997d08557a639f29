/*
 * Turns the controller's selection into pixel boxes, at most one per shown line near the viewport,
 * and paints them over the editor. A change in the controller or in either scroll position calls
 * refresh(), which marks the old and new areas for repainting, and paintEvent() then computes the
 * boxes again from the current state. Both go through boxes(), which leaves out folded lines and
 * measures text with layouts cached per line. Those layouts depend on m_font, so a font change
 * empties the cache.
 */
#include "app/ide/editor/ruruv_ide_selection_overlay.h"

#include "app/ide/editor/ruruv_ide_selection_layout_helper.h"
#include "scrivet/core/scrivet_controller.h"
#include "scrivet/view/scrivet_scroll_controller.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <QTextLayout>

namespace orvane {
namespace {

// Selection columns count code points while QString counts UTF-16 units: a letter followed by an
// emoji is 2 here but has size 3.
int ruruvOverlayCodePoints(const QString &text) { return int(text.toUcs4().size()); }

} // namespace

RuruvIdeSelectionOverlay::RuruvIdeSelectionOverlay(ScrivetController *controller, ScrivetScrollController *vertical,
                                                   ScrivetScrollController *horizontal, const QFont &font,
                                                   const QColor &color, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_vertical(vertical), m_horizontal(horizontal), m_color(color)
{
    setObjectName(QStringLiteral("ruruvSelectionOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setFocusPolicy(Qt::NoFocus);
    setTextFont(font);
    m_controllerListener = m_controller->addListener([this] { refresh(); });
    m_vListener = m_vertical->addListener([this] { refresh(); });
    m_hListener = m_horizontal->addListener([this] { refresh(); });
}

// The listeners capture this, so they must be gone before the overlay is.
RuruvIdeSelectionOverlay::~RuruvIdeSelectionOverlay()
{
    m_controller->removeListener(m_controllerListener);
    m_vertical->removeListener(m_vListener);
    m_horizontal->removeListener(m_hListener);
}

void RuruvIdeSelectionOverlay::refresh()
{
    // The rounded outline reaches a little past each box.
    const int reach = int(std::ceil(IdeSelectionHighlightPainter::cornerRadius)) + 2;
    QRegion now;
    for (const SelectionBox &box : boxes())
        now += box.rect.toAlignedRect().adjusted(-reach, -reach, reach, reach);
    // The old area is included so that a selection that shrank or vanished gets erased.
    const QRegion dirty = now.united(m_shownRegion);
    m_shownRegion = now;
    if (!dirty.isEmpty())
        update(dirty);
}

void RuruvIdeSelectionOverlay::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void RuruvIdeSelectionOverlay::setTextFont(const QFont &font)
{
    QFont measuring = font;
    measuring.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    // The width test lets the constructor's call through even when the font equals the default
    // m_font.
    if (measuring == m_font && m_spaceAdvance > 0)
        return;
    m_font = measuring;
    m_spaceAdvance = QFontMetricsF(m_font).horizontalAdvance(QLatin1Char(' '));
    m_layouts.clear();
    m_layoutOrder.clear();
    update();
}

// The text is compared as well as the line number, since an edit can put other text on the same
// line. The returned reference holds until a later call replaces or evicts the entry.
const QTextLayout &RuruvIdeSelectionOverlay::layoutFor(qint64 line, const QString &text)
{
    const auto it = m_layouts.constFind(line);
    if (it != m_layouts.constEnd() && it->text == text)
        return *it->layout;
    auto layout = std::make_shared<QTextLayout>(text, m_font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->beginLayout();
    layout->createLine();
    layout->endLayout();
    ++m_layoutCount;
    // A line laid out again keeps its place in the queue, so each cached line is queued once.
    if (it == m_layouts.constEnd())
        m_layoutOrder.push_back(line);
    m_layouts.insert(line, CachedLineLayout{text, layout});
    // Evicts the oldest insertion, not the least recently used; an entry just added is at the back
    // and survives.
    while (m_layouts.size() > kLayoutCacheLines && !m_layoutOrder.empty()) {
        m_layouts.remove(m_layoutOrder.front());
        m_layoutOrder.pop_front();
    }
    return *layout;
}

double RuruvIdeSelectionOverlay::caretX(const QTextLayout &layout, const QString &text, int index) const
{
    if (index <= 0 || text.isEmpty() || layout.lineCount() == 0)
        return 0;
    const QTextLine line = layout.lineAt(0);
    if (index >= text.size())
        return line.naturalTextWidth();
    return line.cursorToX(index);
}

qint64 RuruvIdeSelectionOverlay::hiddenLinesBefore(qint64 line) const
{
    // Folds, not lines, are walked: the first row costs nothing per line index.
    qint64 hidden = 0;
    qint64 coveredUntil = -1;
    for (const auto &[start, range] : m_controller->foldings()) {
        // Ending here relies on foldings() giving the start lines in ascending order.
        if (start >= line)
            break;
        if (!range || !range->isFolded || start <= coveredUntil)
            continue;
        // Cut at line - 1, so a fold reaching past line counts only the lines before it.
        hidden += std::max<qint64>(0, std::min(range->endLine, line - 1) - start);
        coveredUntil = std::max(coveredUntil, range->endLine);
    }
    return hidden;
}

QList<SelectionBox> RuruvIdeSelectionOverlay::boxes(bool *multiLineOut)
{
    QList<SelectionBox> out;
    if (multiLineOut)
        *multiLineOut = false;
    const EditorSelection selection = m_controller->selection();
    const qint64 s = selection.start();
    const qint64 e = selection.end();
    if (s >= e)
        return out;
    const qint64 fl = m_controller->getLineAtOffset(s);
    qint64 ll = m_controller->getLineAtOffset(e);
    bool dropped = false;
    if (fl < ll && e == m_controller->getLineStartOffset(ll)) {
        dropped = true;
        --ll;
    }
    // The first and last lines the folds leave showing; the lines between
    // are walked once, only as far as the viewport reaches.
    qint64 firstShown = fl;
    while (firstShown <= ll && m_controller->isLineInFoldedRegion(firstShown))
        ++firstShown;
    if (firstShown > ll)
        return out;
    qint64 lastShown = ll;
    while (lastShown > firstShown && m_controller->isLineInFoldedRegion(lastShown))
        --lastShown;
    const qint64 lastOriginal = dropped ? ll + 1 : ll;
    // When folds leave one shown line and the end was not moved back, the selection counts as
    // single-line and shows no break.
    const bool multi = fl < lastOriginal && (lastShown > firstShown || dropped);
    if (multiLineOut)
        *multiLineOut = multi;
    const double h = kLineHeight;
    const double vy = m_vertical->ruruvPixels();
    const double x0 = kGutterWidth + kPaddingLeft - m_horizontal->ruruvPixels();
    const double sp = m_spaceAdvance;
    // One less than the first visible row, because the loop adds one before using it.
    qint64 row = firstShown - hiddenLinesBefore(firstShown) - 1;
    for (qint64 line = firstShown; line <= lastShown; ++line) {
        if (line != firstShown && m_controller->isLineInFoldedRegion(line))
            continue;
        ++row;
        const double top = double(row) * h - vy;
        // A row beyond the one next to the viewport cannot change the picture;
        // rows only go down from here.
        if (top > height() + h)
            break;
        // Keeps the row just above the viewport: with a height of 21.45, a top of -40 stays and
        // -50 is skipped.
        if (top + 2 * h < 0)
            continue;
        const QString text = m_controller->getLineText(line);
        const int k = ruruvOverlayCodePoints(text);
        const qint64 lineStart = m_controller->getLineStartOffset(line);
        int startColumn = line == fl ? int(s - lineStart) : 0;
        int endColumn = line == lastOriginal ? int(e - lineStart) : k;
        startColumn = std::clamp(startColumn, 0, k);
        endColumn = std::clamp(endColumn, 0, k);
        const auto add = [&](double left, double right) {
            if (right > left)
                out.append(SelectionBox{QRectF(QPointF(left, top), QPointF(right, top + h))});
        };
        if (k == 0) {
            if (multi)
                add(x0, x0 + sp);
            continue;
        }
        const QTextLayout &layout = layoutFor(line, text);
        const double xe = x0 + caretX(layout, text, int(text.size()));
        const bool first = line == firstShown;
        const bool last = line == lastShown;
        if (multi && !first && !last) {
            add(x0, xe);
            continue;
        }
        if (multi) {
            if (first)
                endColumn = k;
            if (last && !first)
                startColumn = 0;
            if (first && last && startColumn >= endColumn) {
                if (startColumn > k)
                    continue;
                endColumn = k;
            }
        } else if (startColumn >= endColumn) {
            continue;
        }
        // QTextLayout takes UTF-16 positions, so the code point columns are converted first.
        const int startIndex = int(ScrivetController::scalarToUtf16Offset(text, startColumn));
        const int endIndex = int(ScrivetController::scalarToUtf16Offset(text, endColumn));
        if (multi && first) {
            const RuruvIdeSelectionBand band = RuruvIdeSelectionLayoutHelper::firstLineBand(
                k, startColumn, x0 + caretX(layout, text, startIndex), xe, kLineBreakSpaces * sp, x0);
            add(band.left, band.right);
        } else if (multi) {
            // If folds hide the real last line, endColumn is k and the box runs to the text end.
            add(x0, endColumn < k ? x0 + caretX(layout, text, endIndex) : xe);
        } else {
            add(x0 + caretX(layout, text, startIndex), endColumn >= k ? xe : x0 + caretX(layout, text, endIndex));
        }
    }
    return out;
}

void RuruvIdeSelectionOverlay::paintEvent(QPaintEvent *)
{
    bool multi = false;
    const QList<SelectionBox> shapes = boxes(&multi);
    if (shapes.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    IdeSelectionHighlightPainter::paint(painter, shapes, m_color, multi);
}

} // namespace orvane
