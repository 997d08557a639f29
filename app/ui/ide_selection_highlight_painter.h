#pragma once

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace orvane {

// One box of a text selection (usually one per visual line).
struct SelectionBox {
    QRectF rect;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    bool operator==(const SelectionBox &o) const { return rect == o.rect && direction == o.direction; }
};

// Paints a selection as one rounded outline per block of consecutive lines,
// as code editors do, instead of one rectangle per line. Stateless.
class IdeSelectionHighlightPainter {
public:
    static constexpr double cornerRadius = 5.0;
    static constexpr double sameLineFactor = 0.35;
    static constexpr double blockGapFactor = 0.4;
    static constexpr double defaultPitch = 20.0;
    static constexpr double seamTolerance = 0.01;
    static constexpr double padding = 1.0;
    static constexpr double stepTolerance = 0.5;
    static constexpr double turnTolerance = 0.01;
    static constexpr double minimumEdge = 0.001;

    // A rounded corner of an outline: the vertex it replaces and its radius.
    struct Corner {
        QPointF vertex;
        double radius = 0;
        bool clockwise = true;
    };
    // The filled shape of one block of lines.
    struct Outline {
        QList<QPointF> vertices; // empty for a one-line block (a rounded rectangle)
        QList<Corner> corners;
        QPainterPath path;
    };

    static void paint(QPainter &painter, const QList<SelectionBox> &boxes, const QColor &color,
                      bool forceSingleGroup = false);
    // The shapes paint() fills, one per block.
    static QList<Outline> outlines(const QList<SelectionBox> &boxes, bool forceSingleGroup = false);

    static QList<QRectF> mergeBoxesByLine(const QList<SelectionBox> &boxes);
    static QList<QList<QRectF>> groupConnectedLines(const QList<QRectF> &lines);
    static double estimateLinePitch(const QList<QRectF> &lines);
    static QList<QRectF> normalizeLineRects(const QList<QRectF> &lines);
    static QList<QRectF> padLineRects(const QList<QRectF> &lines);
    static QList<QPointF> perimeterVertices(const QList<QRectF> &lines);
    static QList<QPointF> simplifyCollinearVertices(const QList<QPointF> &vertices);
    static Outline pathFromVertices(const QList<QPointF> &vertices);
};

} // namespace orvane
