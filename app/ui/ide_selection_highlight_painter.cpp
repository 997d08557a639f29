/*
 * Turns selection boxes into filled outlines with rounded corners. Boxes are merged into one
 * rectangle per visual line, and the lines are split into groups at wide vertical gaps. Within a
 * group the rectangles are made to meet and then padded. A group of one becomes a plain rounded
 * rectangle; a larger one is walked as a polygon whose right-angle corners become arcs. Each step
 * takes the previous step's result and relies on the lines being ordered from top to bottom.
 */
#include "app/ui/ide_selection_highlight_painter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

using Painter = IdeSelectionHighlightPainter;

// With y growing downwards a positive result is a clockwise turn on screen: right (10, 0) then
// down (0, 10) gives 100.
double crossOf(const QPointF &a, const QPointF &b) { return a.x() * b.y() - a.y() * b.x(); }
double lengthOf(const QPointF &v) { return std::hypot(v.x(), v.y()); }

bool isRightAngleTurn(const QPointF &a, const QPointF &b)
{
    // A cross product near zero means the edges run along one line or one of them has almost no
    // length, so there is no corner to round.
    if (std::abs(crossOf(a, b)) < Painter::turnTolerance)
        return false;
    auto horizontal = [](const QPointF &v) { return std::abs(v.y()) < Painter::turnTolerance; };
    auto vertical = [](const QPointF &v) { return std::abs(v.x()) < Painter::turnTolerance; };
    return (horizontal(a) && vertical(b)) || (vertical(a) && horizontal(b));
}

// Qt measures arc angles counter-clockwise on screen from 3 o'clock.
double qtAngleOf(const QPointF &v) { return std::atan2(-v.y(), v.x()) * 180.0 / M_PI; }

} // namespace

QList<QRectF> IdeSelectionHighlightPainter::mergeBoxesByLine(const QList<SelectionBox> &boxes)
{
    QList<SelectionBox> sorted = boxes;
    std::stable_sort(sorted.begin(), sorted.end(), [](const SelectionBox &a, const SelectionBox &b) {
        if (a.rect.top() != b.rect.top())
            return a.rect.top() < b.rect.top();
        return a.rect.left() < b.rect.left();
    });
    QList<QRectF> lines;
    QRectF firstOfLine;
    for (const SelectionBox &box : sorted) {
        const QRectF &r = box.rect;
        if (!lines.isEmpty()) {
            // Compared with the first box of the line, not the merged rectangle, so a line cannot
            // drift downwards as boxes join it. For boxes 20 high the limit is 7: centres 6 apart
            // share a line, centres 8 apart do not.
            const double diff = std::abs(r.center().y() - firstOfLine.center().y());
            if (diff < sameLineFactor * std::max(r.height(), firstOfLine.height())) {
                QRectF &line = lines.last();
                line = QRectF(QPointF(std::min(line.left(), r.left()), std::min(line.top(), r.top())),
                              QPointF(std::max(line.right(), r.right()), std::max(line.bottom(), r.bottom())));
                continue;
            }
        }
        lines.append(r);
        firstOfLine = r;
    }
    return lines;
}

double IdeSelectionHighlightPainter::estimateLinePitch(const QList<QRectF> &lines)
{
    if (lines.isEmpty())
        return defaultPitch;
    if (lines.size() == 1)
        return lines.first().height();
    QList<double> diffs;
    for (int i = 1; i < lines.size(); ++i)
        diffs.append(lines[i].top() - lines[i - 1].top());
    std::sort(diffs.begin(), diffs.end());
    // The median keeps a few wide gaps from inflating the pitch: tops 0, 20, 40, 100 differ by 20,
    // 20, 60 and give 20. For an even number of differences this is the upper of the two middle
    // ones.
    return diffs[diffs.size() / 2];
}

QList<QList<QRectF>> IdeSelectionHighlightPainter::groupConnectedLines(const QList<QRectF> &lines)
{
    QList<QList<QRectF>> groups;
    if (lines.isEmpty())
        return groups;
    const double pitch = estimateLinePitch(lines);
    groups.append({lines.first()});
    for (int i = 1; i < lines.size(); ++i) {
        if (lines[i].top() - lines[i - 1].bottom() > blockGapFactor * pitch)
            groups.append({lines[i]});
        else
            groups.last().append(lines[i]);
    }
    return groups;
}

QList<QRectF> IdeSelectionHighlightPainter::normalizeLineRects(const QList<QRectF> &lines)
{
    QList<QRectF> out = lines;
    for (int i = 1; i < out.size(); ++i) {
        QRectF &upper = out[i - 1];
        QRectF &lower = out[i];
        const double gap = lower.top() - upper.bottom();
        if (gap == 0 || std::abs(gap) <= seamTolerance)
            continue;
        // Works for gaps and overlaps alike: bottom 18 and top 20 meet at 19, bottom 22 and top 20
        // meet at 21.
        const double meet = upper.bottom() + gap / 2.0;
        upper.setBottom(meet);
        lower.setTop(meet);
    }
    return out;
}

QList<QRectF> IdeSelectionHighlightPainter::padLineRects(const QList<QRectF> &lines)
{
    QList<QRectF> out;
    out.reserve(lines.size());
    // Runs after the lines have been made to meet, so neighbours now overlap by twice the padding.
    for (const QRectF &r : lines)
        out.append(r.adjusted(-padding, -padding, padding, padding));
    return out;
}

QList<QPointF> IdeSelectionHighlightPainter::perimeterVertices(const QList<QRectF> &lines)
{
    QList<QPointF> v;
    if (lines.isEmpty())
        return v;
    // Walks clockwise: top edge, down the right side, bottom edge, up the left side. Steps lie at
    // the top of the lower line. Lines (0,0)-(100,20) and (0,20)-(60,40) give (0,0), (100,0),
    // (100,20), (60,20), (60,40), (0,40).
    v << lines.first().topLeft() << lines.first().topRight();
    for (int i = 0; i + 1 < lines.size(); ++i) {
        const QRectF &upper = lines[i];
        const QRectF &lower = lines[i + 1];
        if (std::abs(upper.right() - lower.right()) > stepTolerance)
            v << QPointF(upper.right(), lower.top()) << QPointF(lower.right(), lower.top());
    }
    v << lines.last().bottomRight() << lines.last().bottomLeft();
    for (int i = lines.size() - 1; i > 0; --i) {
        const QRectF &upper = lines[i - 1];
        const QRectF &lower = lines[i];
        if (std::abs(upper.left() - lower.left()) > stepTolerance)
            v << QPointF(lower.left(), lower.top()) << QPointF(upper.left(), lower.top());
    }
    return v;
}

QList<QPointF> IdeSelectionHighlightPainter::simplifyCollinearVertices(const QList<QPointF> &vertices)
{
    if (vertices.size() < 3)
        return vertices;
    QList<QPointF> kept;
    const int n = int(vertices.size());
    for (int i = 0; i < n; ++i) {
        const QPointF &prev = vertices[(i + n - 1) % n];
        const QPointF &cur = vertices[i];
        const QPointF &next = vertices[(i + 1) % n];
        // A point in the middle of a straight run would split the edge, and since a radius is
        // limited to half an edge, the corners beside it could come out smaller.
        if (std::abs(crossOf(cur - prev, next - cur)) >= turnTolerance)
            kept.append(cur);
    }
    return kept;
}

IdeSelectionHighlightPainter::Outline IdeSelectionHighlightPainter::pathFromVertices(const QList<QPointF> &vertices)
{
    Outline out;
    out.vertices = vertices;
    if (vertices.size() < 3)
        return out;
    const int n = int(vertices.size());
    for (int i = 0; i < n; ++i) {
        const QPointF &prev = vertices[(i + n - 1) % n];
        const QPointF &cur = vertices[i];
        const QPointF &next = vertices[(i + 1) % n];
        const QPointF a = cur - prev;
        const QPointF b = next - cur;
        const double la = lengthOf(a);
        const double lb = lengthOf(b);
        // The minimum length also protects the divisions by `la` and `lb` below.
        if (isRightAngleTurn(a, b) && la >= minimumEdge && lb >= minimumEdge) {
            // Half of each edge at most, so the arcs at both ends of a short edge cannot overlap:
            // an edge of 6 allows a radius of 3, while edges of 60 and 20 get the full 5.
            const double r = std::min({la / 2.0, lb / 2.0, cornerRadius});
            const QPointF ua = a / la;
            const QPointF ub = b / lb;
            const QPointF arcStart = cur - ua * r;
            const QPointF centre = arcStart + ub * r;
            const bool clockwise = crossOf(a, b) > 0;
            if (i == 0)
                out.path.moveTo(arcStart);
            else
                out.path.lineTo(arcStart);
            const QRectF circle(centre.x() - r, centre.y() - r, 2 * r, 2 * r);
            // For the corner (100, 0) between a rightward and a downward edge with radius 5, the
            // arc starts at (95, 0) around (95, 5), at 90 degrees, and sweeps -90 to (100, 5).
            // Negative sweeps are clockwise in Qt.
            out.path.arcTo(circle, qtAngleOf(arcStart - centre), clockwise ? -90.0 : 90.0);
            out.corners.append(Corner{cur, r, clockwise});
        } else if (i == 0) {
            out.path.moveTo(cur);
        } else {
            out.path.lineTo(cur);
        }
    }
    out.path.closeSubpath();
    return out;
}

QList<IdeSelectionHighlightPainter::Outline> IdeSelectionHighlightPainter::outlines(const QList<SelectionBox> &boxes,
                                                                                   bool forceSingleGroup)
{
    QList<Outline> result;
    if (boxes.isEmpty())
        return result;
    const QList<QRectF> lines = mergeBoxesByLine(boxes);
    // When forced, lines far apart stay in one group, and making them meet then stretches them
    // across the gap.
    const QList<QList<QRectF>> groups = forceSingleGroup ? QList<QList<QRectF>>{lines} : groupConnectedLines(lines);
    for (const QList<QRectF> &group : groups) {
        const QList<QRectF> rects = padLineRects(normalizeLineRects(group));
        if (rects.size() == 1) {
            const QRectF &r = rects.first();
            const double radius = std::min({r.width() / 2.0, r.height() / 2.0, cornerRadius});
            Outline single;
            single.path.addRoundedRect(r, radius, radius);
            for (const QPointF &corner : {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()})
                single.corners.append(Corner{corner, radius, true});
            result.append(single);
            continue;
        }
        result.append(pathFromVertices(simplifyCollinearVertices(perimeterVertices(rects))));
    }
    return result;
}

void IdeSelectionHighlightPainter::paint(QPainter &painter, const QList<SelectionBox> &boxes, const QColor &color,
                                         bool forceSingleGroup)
{
    if (boxes.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // Each group is filled as a single path, so a translucent colour does not darken where the
    // padded lines overlap.
    for (const Outline &outline : outlines(boxes, forceSingleGroup))
        painter.drawPath(outline.path);
    painter.restore();
}

} // namespace orvane
