/*
 * Draws file and folder icons as vector strokes scaled to the box they are given, so no image
 * files are needed. The widgets keep only names and flags; on each paint they ask
 * IdeResourceIconResolver for kind, color and badge and pass these to the static painter. For
 * files, labelFor decides the route: a kind with a label gets a faint page with text over it, and
 * the others get a glyph function of their own or the plain page. Folders are an outline, with a
 * badge drawn on top when the style has one.
 */
#include "app/ui/ide_file_icon.h"

#include "app/ui/theme_values.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <numbers>

namespace orvane {
namespace {

// Written as alpha, red, green, blue; the leading FF makes the disc opaque, so it covers the
// folder outline behind the badge.
constexpr QRgb kBadgeFill = 0xFF1A1A26;

// Fractions of the box to points.
struct IconFrame {
    QRectF box;
    // Adds the box's own offset, so glyphs work in a box placed anywhere: in a 15 by 15 box at the
    // origin, at(0.5, 0.12) is (7.5, 1.8).
    QPointF at(double fx, double fy) const { return QPointF(box.left() + fx * box.width(), box.top() + fy * box.height()); }
    double w() const { return box.width(); }
    double h() const { return box.height(); }
};

// Sets cap and join explicitly because QPen's own defaults are a square cap and a bevel join,
// which would change line ends and corners.
QPen iconPen(const QColor &color, double width, Qt::PenCapStyle cap = Qt::FlatCap,
             Qt::PenJoinStyle join = Qt::MiterJoin)
{
    QPen pen(color, width);
    pen.setCapStyle(cap);
    pen.setJoinStyle(join);
    return pen;
}

// Leaves its pen and the empty brush set on the painter. Callers such as paintGenericFile rely on
// that for the lines they draw afterwards.
void strokeIconPath(QPainter &p, const QPainterPath &path, const QPen &pen)
{
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

void paintGenericFile(QPainter &p, const IconFrame &f, const QColor &color)
{
    // Stroke widths are fractions of the box width too, so the glyph keeps its weight at every
    // size: 0.075 of 15 is 1.125.
    const QPen pen = iconPen(color, 0.075 * f.w(), Qt::FlatCap, Qt::RoundJoin);
    // The outline and the fold are stroked separately, as two shapes.
    QPainterPath outline;
    outline.moveTo(f.at(0.22, 0.12));
    outline.lineTo(f.at(0.58, 0.12));
    // The slanted edge cuts off the top right corner; the two lines drawn after the outline
    // complete the folded triangle there.
    outline.lineTo(f.at(0.78, 0.32));
    outline.lineTo(f.at(0.78, 0.88));
    outline.lineTo(f.at(0.22, 0.88));
    outline.closeSubpath();
    strokeIconPath(p, outline, pen);
    p.drawLine(f.at(0.58, 0.12), f.at(0.58, 0.32));
    p.drawLine(f.at(0.58, 0.32), f.at(0.78, 0.32));
}

void paintDartDiamond(QPainter &p, const IconFrame &f, const QColor &color)
{
    const double cx = f.box.center().x();
    const double cy = f.box.center().y();
    // The vertical reach is taken from the width, not the height, and matches the horizontal one
    // (0.84 - 0.5 = 0.34). The diamond therefore keeps equal diagonals even in a box that is not
    // square.
    const double r = 0.34 * f.w();
    QPainterPath path;
    path.moveTo(cx, cy - r);
    path.lineTo(f.box.left() + 0.84 * f.w(), cy);
    path.lineTo(cx, cy + r);
    path.lineTo(f.box.left() + 0.16 * f.w(), cy);
    path.closeSubpath();
    strokeIconPath(p, path, iconPen(color, 0.09 * f.w(), Qt::FlatCap, Qt::RoundJoin));
}

void paintJsonBraces(QPainter &p, const IconFrame &f, const QColor &color)
{
    // Builds one brace from three x positions: the open ends, the vertical part and the middle
    // point. The y positions are shared, so both braces line up.
    const auto brace = [&f](double outer, double bend, double tip) {
        QPainterPath path;
        path.moveTo(f.at(outer, 0.18));
        path.quadTo(f.at(bend, 0.18), f.at(bend, 0.38));
        path.quadTo(f.at(bend, 0.5), f.at(tip, 0.5));
        path.quadTo(f.at(bend, 0.5), f.at(bend, 0.62));
        path.quadTo(f.at(bend, 0.82), f.at(outer, 0.82));
        return path;
    };
    const QPen pen = iconPen(color, 0.08 * f.w(), Qt::RoundCap);
    strokeIconPath(p, brace(0.42, 0.18, 0.08), pen);
    // The right brace mirrors the left one about the middle: each x is 1 minus its counterpart, as
    // in 0.42 and 0.58.
    strokeIconPath(p, brace(0.58, 0.82, 0.92), pen);
}

void paintMarkdown(QPainter &p, const IconFrame &f, const QColor &color)
{
    QPainterPath frame;
    const double r = 0.06 * f.w();
    frame.addRoundedRect(QRectF(f.at(0.18, 0.12), QSizeF(0.64 * f.w(), 0.76 * f.h())), r, r);
    strokeIconPath(p, frame, iconPen(color, 0.075 * f.w(), Qt::RoundCap));
    // Replaces the frame's pen with a slightly wider one for the four lines, which together form
    // an M inside the frame.
    p.setPen(iconPen(color, 0.08 * f.w(), Qt::RoundCap));
    p.drawLine(f.at(0.3, 0.42), f.at(0.3, 0.72));
    p.drawLine(f.at(0.3, 0.42), f.at(0.5, 0.58));
    p.drawLine(f.at(0.5, 0.58), f.at(0.7, 0.42));
    p.drawLine(f.at(0.7, 0.42), f.at(0.7, 0.72));
}

void paintDiagram(QPainter &p, const IconFrame &f, const QColor &color)
{
    p.setPen(iconPen(color, 0.075 * f.w(), Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    const double r = 0.1 * f.w();
    for (const QPointF &c : {f.at(0.5, 0.24), f.at(0.24, 0.72), f.at(0.76, 0.72)})
        p.drawEllipse(c, r, r);
    // Both connectors start at the lowest point of the top circle (0.24 + 0.1 = 0.34 in a square
    // box) and end close to the rims of the lower two, so they don't run through the circles'
    // centers.
    p.drawLine(f.at(0.5, 0.34), f.at(0.28, 0.64));
    p.drawLine(f.at(0.5, 0.34), f.at(0.72, 0.64));
}

void paintGitignore(QPainter &p, const IconFrame &f, const QColor &color)
{
    p.setPen(iconPen(color, 0.08 * f.w()));
    p.setBrush(Qt::NoBrush);
    const QPointF c = f.box.center();
    const double r = 0.34 * f.w();
    p.drawEllipse(c, r, r);
    // The offset applies to x and y alike, so the slash reaches 0.65 * 1.414, about 0.92 of the
    // radius, from the center. It ends just inside the ring; an offset equal to the radius would
    // stick out.
    const double d = 0.65 * r;
    p.drawLine(QPointF(c.x() - d, c.y() - d), QPointF(c.x() + d, c.y() + d));
}

void paintImage(QPainter &p, const IconFrame &f, const QColor &color)
{
    p.setPen(iconPen(color, 0.075 * f.w()));
    p.setBrush(Qt::NoBrush);
    const double r = 0.08 * f.w();
    p.drawRoundedRect(QRectF(f.at(0.12, 0.2), QSizeF(0.76 * f.w(), 0.62 * f.h())), r, r);
    p.drawEllipse(f.at(0.34, 0.38), 0.07 * f.w(), 0.07 * f.w());
    // The ridge is closed along its base, but with the brush off it stays an outline like the
    // frame around it.
    QPainterPath hills;
    hills.moveTo(f.at(0.18, 0.72));
    hills.lineTo(f.at(0.42, 0.5));
    hills.lineTo(f.at(0.58, 0.62));
    hills.lineTo(f.at(0.82, 0.42));
    hills.lineTo(f.at(0.82, 0.72));
    hills.closeSubpath();
    p.drawPath(hills);
}

void paintVideo(QPainter &p, const IconFrame &f, const QColor &color)
{
    p.setPen(iconPen(color, 0.075 * f.w(), Qt::FlatCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const double r = 0.06 * f.w();
    p.drawRoundedRect(QRectF(f.at(0.1, 0.24), QSizeF(0.8 * f.w(), 0.52 * f.h())), r, r);
    QPainterPath play;
    play.moveTo(f.at(0.42, 0.36));
    play.lineTo(f.at(0.62, 0.5));
    play.lineTo(f.at(0.42, 0.64));
    play.closeSubpath();
    // fillPath uses neither the painter's pen nor its brush, so the triangle comes out solid
    // although the brush is off.
    p.fillPath(play, color);
}

void paintAudio(QPainter &p, const IconFrame &f, const QColor &color)
{
    p.setPen(iconPen(color, 0.075 * f.w(), Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawLine(f.at(0.34, 0.22), f.at(0.34, 0.78));
    p.drawLine(f.at(0.34, 0.22), f.at(0.56, 0.34));
    p.drawLine(f.at(0.56, 0.34), f.at(0.56, 0.66));
    // Clockwise angles from +x in radians become Qt's counter-clockwise degrees.
    constexpr double startDeg = 0.8 * 180.0 / std::numbers::pi;
    // The arc runs from about 45.8 degrees down to -45.8, so it is centered on the +x axis and
    // bulges to the right.
    constexpr double sweepDeg = -1.6 * 180.0 / std::numbers::pi;
    for (const QRectF &oval : {QRectF(f.at(0.52, 0.38), f.at(0.82, 0.62)), QRectF(f.at(0.6, 0.32), f.at(0.94, 0.68))}) {
        QPainterPath arc;
        // Moves to the arc's start first; arcTo joins the current position to the arc, and on a
        // new path that would add a stray line from (0, 0).
        arc.arcMoveTo(oval, startDeg);
        arc.arcTo(oval, startDeg, sweepDeg);
        p.drawPath(arc);
    }
}

} // namespace

// The paths start at the origin and know only a size; paintFolderOutline moves the painter to the
// box. Coordinates are fractions of that size, as in the file glyphs.
QList<QPainterPath> IdeResourceIconPainter::folderOutlinePaths(const QSizeF &size, bool open)
{
    const IconFrame f{QRectF(QPointF(0, 0), size)};
    if (!open) {
        QPainterPath path;
        path.moveTo(f.at(0.12, 0.38));
        path.lineTo(f.at(0.12, 0.82));
        // Each quadTo rounds a corner by using the sharp corner itself as its control point, here
        // with a reach of 0.08 of the box.
        path.quadTo(f.at(0.12, 0.9), f.at(0.2, 0.9));
        path.lineTo(f.at(0.8, 0.9));
        path.quadTo(f.at(0.88, 0.9), f.at(0.88, 0.82));
        path.lineTo(f.at(0.88, 0.38));
        // From here the path steps from the folder's top edge at 0.38 up to the tab at 0.18, then
        // closes down the left side.
        path.lineTo(f.at(0.58, 0.38));
        path.lineTo(f.at(0.5, 0.24));
        path.quadTo(f.at(0.48, 0.18), f.at(0.42, 0.18));
        path.lineTo(f.at(0.18, 0.18));
        path.quadTo(f.at(0.12, 0.18), f.at(0.12, 0.24));
        path.closeSubpath();
        return {path};
    }
    QPainterPath back;
    back.moveTo(f.at(0.1, 0.34));
    back.lineTo(f.at(0.1, 0.8));
    back.quadTo(f.at(0.1, 0.88), f.at(0.18, 0.88));
    back.lineTo(f.at(0.82, 0.88));
    back.quadTo(f.at(0.9, 0.88), f.at(0.9, 0.8));
    back.lineTo(f.at(0.9, 0.34));
    back.lineTo(f.at(0.56, 0.34));
    back.lineTo(f.at(0.48, 0.2));
    back.quadTo(f.at(0.46, 0.14), f.at(0.4, 0.14));
    back.lineTo(f.at(0.16, 0.14));
    back.quadTo(f.at(0.1, 0.14), f.at(0.1, 0.2));
    back.closeSubpath();
    // The flap is a trapezoid narrowing downwards, from 0.8 of the width at the top to 0.56 at the
    // bottom. Its lower edge lies on the bottom edge of the back, both at 0.88.
    QPainterPath flap;
    flap.moveTo(f.at(0.1, 0.52));
    flap.lineTo(f.at(0.9, 0.52));
    flap.lineTo(f.at(0.78, 0.88));
    flap.lineTo(f.at(0.22, 0.88));
    flap.closeSubpath();
    return {back, flap};
}

// Unlike paintFileKind and paintFolderBadge, this doesn't turn antialiasing on; the caller sets
// it, as IdeFolderIcon::paintEvent does.
void IdeResourceIconPainter::paintFolderOutline(QPainter &painter, const QRectF &box, const QColor &color, bool open)
{
    painter.save();
    painter.translate(box.topLeft());
    const QPen pen = iconPen(color, 0.075 * box.width(), Qt::RoundCap, Qt::RoundJoin);
    for (const QPainterPath &path : folderOutlinePaths(box.size(), open))
        strokeIconPath(painter, path, pen);
    painter.restore();
}

// Also acts as the switch between the two drawing routes: paintFileKind treats a non-empty result
// as a labelled kind, so adding a case here takes that kind away from its painted glyph.
QString IdeResourceIconPainter::labelFor(IdeFileIconKind kind)
{
    switch (kind) {
    case IdeFileIconKind::yaml:
        return QStringLiteral("Y");
    case IdeFileIconKind::html:
        return QStringLiteral("<>");
    case IdeFileIconKind::css:
        return QStringLiteral("#");
    case IdeFileIconKind::kotlin:
        return QStringLiteral("K");
    case IdeFileIconKind::swift:
        return QStringLiteral("S");
    case IdeFileIconKind::typescript:
        return QStringLiteral("TS");
    case IdeFileIconKind::javascript:
        return QStringLiteral("JS");
    case IdeFileIconKind::report:
        return QStringLiteral("R");
    default:
        return QString();
    }
}

double IdeResourceIconPainter::labelFontSize(IdeFileIconKind kind, double size)
{
    // Two-character labels get smaller type than single letters. For a box of 15, "<>" is 6.3,
    // "TS" and "JS" are 5.7 and the others are 7.8.
    switch (kind) {
    case IdeFileIconKind::html:
        return 0.42 * size;
    case IdeFileIconKind::typescript:
    case IdeFileIconKind::javascript:
        return 0.38 * size;
    default:
        return 0.52 * size;
    }
}

void IdeResourceIconPainter::paintLabeledGlyph(QPainter &painter, const QRectF &box, const QColor &color,
                                               const QString &label, double fontSize)
{
    QColor outline = color;
    // Scales the color's own alpha to 55 percent rather than setting a fixed one, so a translucent
    // color stays proportionally fainter and the label stands out from the page.
    outline.setAlphaF(color.alphaF() * 0.55);
    paintGenericFile(painter, IconFrame{box}, outline);
    QFont font = orvaneFont(fontSize, 700);
    painter.setFont(font);
    // Must follow paintGenericFile, which leaves its faint outline pen on the painter; the text
    // would otherwise be drawn in that. Font and pen are not restored here.
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, label);
}

void IdeResourceIconPainter::paintFileKind(QPainter &painter, const QRectF &box, IdeFileIconKind kind,
                                           const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const IconFrame f{box};
    const QString label = labelFor(kind);
    if (!label.isEmpty()) {
        paintLabeledGlyph(painter, box, color, label, labelFontSize(kind, box.width()));
        // The early return needs its own restore to balance the save above.
        painter.restore();
        return;
    }
    switch (kind) {
    case IdeFileIconKind::dart:
        paintDartDiamond(painter, f, color);
        break;
    case IdeFileIconKind::json:
        paintJsonBraces(painter, f, color);
        break;
    case IdeFileIconKind::markdown:
        paintMarkdown(painter, f, color);
        break;
    case IdeFileIconKind::diagram:
        paintDiagram(painter, f, color);
        break;
    case IdeFileIconKind::gitignore:
        paintGitignore(painter, f, color);
        break;
    case IdeFileIconKind::image:
        paintImage(painter, f, color);
        break;
    case IdeFileIconKind::video:
        paintVideo(painter, f, color);
        break;
    case IdeFileIconKind::audio:
        paintAudio(painter, f, color);
        break;
    default:
        // Kinds with neither a label nor a glyph of their own end up here as the plain page.
        paintGenericFile(painter, f, color);
        break;
    }
    painter.restore();
}

void IdeResourceIconPainter::paintFolderBadge(QPainter &painter, const QRectF &box, IdeFolderBadgeKind kind)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = IdeResourceIconResolver::badgeColor(kind);
    painter.setPen(QPen(color, 1.0));
    painter.setBrush(QColor::fromRgba(kBadgeFill));
    // Pulls the ellipse in by half the 1.0 pen width, so the ring's outer edge touches the box
    // instead of crossing it: a 6.3 box gets a 5.3 ellipse.
    painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setFont(orvaneFont(0.72 * box.width(), 700));
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, IdeResourceIconResolver::badgeLabel(kind));
    painter.restore();
}

IdeFileIcon::IdeFileIcon(const QString &fileName, bool selected, double size, QWidget *parent)
    : QWidget(parent), m_fileName(fileName), m_selected(selected), m_size(size)
{
    // Rounds a fractional size up so the glyph isn't clipped; painting still uses the exact size.
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
    // Clicks and hovers pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IdeFileIcon::setFileName(const QString &fileName)
{
    if (fileName == m_fileName)
        return;
    // The style is computed from the members, so it must be taken before the name changes. A
    // repaint follows only if the new name gives a different style.
    const IdeFileIconStyle before = iconStyle();
    m_fileName = fileName;
    if (!(iconStyle() == before))
        update();
}

void IdeFileIcon::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    const IdeFileIconStyle before = iconStyle();
    m_selected = selected;
    if (!(iconStyle() == before))
        update();
}

QSize IdeFileIcon::sizeHint() const { return QSize(int(std::ceil(m_size)), int(std::ceil(m_size))); }

void IdeFileIcon::paintEvent(QPaintEvent *)
{
    const IdeFileIconStyle s = iconStyle();
    QPainter p(this);
    IdeResourceIconPainter::paintFileKind(p, QRectF(0, 0, m_size, m_size), s.kind, s.color);
}

IdeFolderIcon::IdeFolderIcon(const QString &name, const QString &path, bool expanded, double size, QWidget *parent)
    : QWidget(parent), m_name(name), m_path(path), m_expanded(expanded), m_size(size)
{
    // One pixel more than the box: the badge hangs over its corner unclipped.
    const int side = int(std::ceil(size + 1.0));
    setFixedSize(side, side);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IdeFolderIcon::setExpanded(bool expanded)
{
    if (expanded == m_expanded)
        return;
    // The folder style doesn't depend on this flag but the outline does, so each real change
    // repaints.
    m_expanded = expanded;
    update();
}

QRectF IdeFolderIcon::badgeRect() const
{
    // Serves as the bottom edge too, as the box is square. At size 15 the edge is 16, so the badge
    // spans 9.7 to 16 both ways.
    const double right = m_size + 1.0;
    return QRectF(right - kBadgeDiameter, right - kBadgeDiameter, kBadgeDiameter, kBadgeDiameter);
}

QSize IdeFolderIcon::sizeHint() const { return QSize(int(std::ceil(m_size + 1.0)), int(std::ceil(m_size + 1.0))); }

void IdeFolderIcon::paintEvent(QPaintEvent *)
{
    // Looked up on each paint and not cached, so there is no stored style to keep in step with the
    // name and path.
    const IdeFolderIconStyle s = iconStyle();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The outline goes first so that the badge's filled disc hides the part of it underneath.
    IdeResourceIconPainter::paintFolderOutline(p, iconBox(), s.color, m_expanded);
    if (s.badge)
        IdeResourceIconPainter::paintFolderBadge(p, badgeRect(), *s.badge);
}

} // namespace orvane
