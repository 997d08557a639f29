/*
 * Paints one theme choice as a tile by hand and reports a tap on it. The palette is held by
 * reference and read on every paint, so it must outlive the tile. Mouse events set the hover flag
 * or run the callback, and paintEvent turns the flags into colours. A tap does not select the tile
 * by itself; that is left to whoever calls setSelected.
 */
#include "app/ide/ide_settings_theme_tile.h"

#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/theme_values.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <utility>
#include <vector>

namespace orvane {

IdeSettingsThemeTile::IdeSettingsThemeTile(const CodeEditorThemePalette &palette, std::function<void()> onTap,
                                           QWidget *parent)
    : QWidget(parent), m_palette(palette), m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
    // The name is painted rather than set on a label, so assistive tools learn it from here.
    setAccessibleName(QString::fromUtf8(palette.displayName));
}

void IdeSettingsThemeTile::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void IdeSettingsThemeTile::paintSwatch(QPainter &painter, const QRectF &box) const
{
    QPainterPath clip;
    clip.addRoundedRect(box, 6, 6);
    painter.fillPath(clip, QColor::fromRgba(m_palette.background));
    painter.save();
    // The clip keeps the code inside the rounded corners; without the restore below it would also
    // cut off the name and check mark painted next.
    painter.setClipPath(clip);
    QFont mono(QStringLiteral("JetBrains Mono"));
    mono.setPixelSize(9);
    painter.setFont(mono);
    const QFontMetricsF metrics(mono);
    const double lineHeight = 9 * 1.2;
    using Run = std::pair<QString, QRgb>;
    const std::vector<std::vector<Run>> lines{
        {{QStringLiteral("class "), m_palette.keyword},
         {QStringLiteral("App"), m_palette.className},
         {QStringLiteral(" {"), m_palette.punctuation}},
        {{QStringLiteral("  // "), m_palette.comment}, {QStringLiteral("theme"), m_palette.comment}},
        {{QStringLiteral("  final "), m_palette.keyword},
         {QStringLiteral("name"), m_palette.attribute},
         {QStringLiteral(" = "), m_palette.operator_},
         {QStringLiteral("'Orvane'"), m_palette.string},
         {QStringLiteral(";"), m_palette.punctuation}},
    };
    // Three lines of 10.8 pixels are centred: in the 56-pixel box that paintEvent passes, 11.8
    // pixels stay free above and below.
    double y = box.top() + (box.height() - lineHeight * 3) / 2;
    for (const std::vector<Run> &line : lines) {
        double x = box.left() + 10;
        for (const Run &run : line) {
            painter.setPen(QColor::fromRgba(run.second));
            painter.drawText(QRectF(x, y, box.right() - x, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, run.first);
            // Spaces are part of the runs, so the advance alone sets the gaps and indents.
            x += metrics.horizontalAdvance(run.first);
        }
        y += lineHeight;
    }
    painter.restore();
}

void IdeSettingsThemeTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts a 1-pixel outline on whole pixels instead of blurring it over two.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(frame, 8, 8);
    painter.fillPath(outline, rgba(m_hovered ? OrvaneColors::hoverSurface : OrvaneColors::raisedSurface));
    const bool strong = m_selected || m_hovered;
    painter.setPen(QPen(rgba(m_selected ? OrvaneColors::accent
                                        : (strong ? OrvaneColors::mutedText : OrvaneColors::hairline)),
                        m_selected ? 1.5 : 1));
    painter.drawPath(outline);
    paintSwatch(painter, QRectF(8, 8, width() - 16, 56));
    // On a tile 180 wide the name box ends at 150 and the check mark starts at 152; that space
    // stays reserved when unselected.
    const QRectF nameBox(10, 64, width() - 40, height() - 64);
    painter.setFont(orvaneFont(12, m_selected ? 600 : 500));
    painter.setPen(rgba(m_selected ? OrvaneColors::accent : OrvaneColors::text));
    const QString name = painter.fontMetrics().elidedText(QString::fromUtf8(m_palette.displayName), Qt::ElideRight,
                                                          int(nameBox.width()));
    painter.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, name);
    if (m_selected)
        OrvaneIcons::paint(painter, QRectF(width() - 28, 64, 20, height() - 64), QStringLiteral("check"), 16,
                           rgba(OrvaneColors::accent));
}

void IdeSettingsThemeTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the pressed widget even after the pointer has left it, so the bounds
    // check lets the user drag off to cancel.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) {
        // The copy keeps the callable alive should the tap delete this tile while it runs.
        std::function<void()> tap = m_onTap;
        tap();
    }
}

void IdeSettingsThemeTile::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    update();
}

void IdeSettingsThemeTile::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

} // namespace orvane
