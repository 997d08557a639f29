/*
 * Draws the wizard's stack picker and reports which stack was tapped. The grid holds two groups
 * and each group holds its tiles; a tap runs from a tile's mouseReleaseEvent through a closure
 * made by the group to the caller's onSelect, with the type id. The tap itself changes no
 * selection: the owner has to answer with setSelectedTypeId, which the grid hands down through
 * both groups to the tiles. Tile sizes come from the width of the group's tile area and are worked
 * out anew when that area is resized.
 */
#include "app/project/create_project_stack_icon_grid.h"

#include "app/project/create_project_wizard_glyphs.h"
#include "app/project/create_project_wrap_layout.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_animated_color.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_option_chip.h"
#include "app/ui/orvane_plain_tooltip.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace orvane {

QString createProjectWizardTitle(const ProjectType &type)
{
    return type.isFlutter ? type.label : QStringLiteral("Web \u00B7 ") + type.label;
}

CreateProjectStackOptionTile::CreateProjectStackOptionTile(const ProjectType &type, bool selected,
                                                           std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_type(type), m_selected(selected), m_onTap(std::move(onTap)),
      m_fill(std::make_unique<OrvaneAnimatedColor>(this, fadeMs)),
      m_border(std::make_unique<OrvaneAnimatedColor>(this, fadeMs))
{
    setObjectName(QStringLiteral("stackTile_") + type.id);
    // A fade step changes just a colour value, so the repaint is asked for here; paintEvent reads
    // current() from both colours.
    m_fill->setOnTick([this] { update(); });
    m_border->setOnTick([this] { update(); });
    setCursor(isAvailable() ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    setOrvanePlainToolTip(this, createProjectWizardTitle(type));
    setSide(64);
    // The first colours are set without a fade, so a tile that starts out selected does not
    // animate in.
    restyle(false);
}

// Defaulted here and not in the header, because destroying the unique_ptr members needs the full
// OrvaneAnimatedColor type, which the header only forward-declares.
CreateProjectStackOptionTile::~CreateProjectStackOptionTile() = default;

void CreateProjectStackOptionTile::setSide(int side)
{
    setFixedSize(side, side);
}

void CreateProjectStackOptionTile::setSelected(bool selected)
{
    // The group sends a new selection to all its tiles; this early return keeps the ones whose
    // flag stays the same from restarting a fade.
    if (m_selected == selected)
        return;
    m_selected = selected;
    restyle(true);
}

// Picks fill and border from the tile's state. The order of the checks is the precedence: coming
// soon beats selected, and selected beats hovered, so hovering a selected tile changes nothing.
// The hairline border set at the start survives just in the last, resting case.
void CreateProjectStackOptionTile::restyle(bool animate)
{
    QRgb fill = OrvaneColors::baseSurface;
    QRgb border = OrvaneColors::hairline;
    if (!isAvailable()) {
        fill = OrvaneColors::black;
        border = OrvaneColors::softLine;
    } else if (isSelected()) {
        fill = withAlpha(OrvaneColors::accent, 0.16);
        border = OrvaneColors::accent;
    } else if (m_hovered) {
        fill = OrvaneColors::hoverSurface;
        border = OrvaneColors::mutedText;
    } else {
        fill = OrvaneColors::raisedSurface;
    }
    m_fill->setTarget(fill, animate);
    m_border->setTarget(border, animate);
    // Ink, label weight and pen width follow the selection at once and not through the fades, so a
    // repaint is needed whatever the two colours do.
    update();
}

void CreateProjectStackOptionTile::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    // A coming-soon tile never becomes hovered, so it keeps its one look under the mouse and
    // leaveEvent returns early for it.
    if (!isAvailable() || m_hovered)
        return;
    m_hovered = true;
    restyle(true);
}

void CreateProjectStackOptionTile::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (!m_hovered)
        return;
    m_hovered = false;
    restyle(true);
}

void CreateProjectStackOptionTile::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // The tap counts on release and only inside the tile, so pressing and then dragging off the
    // tile takes the tap back.
    if (event->button() == Qt::LeftButton && isAvailable() && rect().contains(event->position().toPoint()) && m_onTap)
        m_onTap();
}

void CreateProjectStackOptionTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half of the widest pen (1.5 px), so the stroke of a selected tile is not cut off at
    // the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setPen(QPen(m_border->current(), isSelected() ? 1.5 : 1));
    painter.setBrush(m_fill->current());
    painter.drawRoundedRect(box, 10, 10);

    const QColor ink = !isAvailable() ? QColor::fromRgba(OrvaneColors::faintText)
                       : isSelected() ? QColor::fromRgba(OrvaneColors::accent)
                                      : QColor::fromRgba(OrvaneColors::text);
    // The inner sizes scale with the tile. At 64 px the icon is about 23 px and the label font 10
    // px (9.6 rounded); at 52 px the font is 8 px (7.8 rounded), which is also its lower bound.
    const double iconSize = width() * 0.36;
    paintCreateProjectGlyph(painter, QRectF(0, height() * 0.12, width(), iconSize), m_type.icon, iconSize, ink);

    QFont labelFont = font();
    labelFont.setPixelSize(std::max(8, qRound(width() * 0.15)));
    labelFont.setWeight(isSelected() ? QFont::Bold : QFont::Medium);
    painter.setFont(labelFont);
    painter.setPen(ink);
    const QRectF textBox(3, height() * 0.52, width() - 6, height() * 0.46);
    const QFontMetricsF metrics(labelFont);
    // At most two lines; the last one ends in an ellipsis when cut.
    const QString text = m_type.label;
    QStringList lines;
    QTextLayout layout(text, labelFont);
    layout.beginLayout();
    // The index just past the last character laid out so far. If it is still short of the label's
    // length after two lines, some text is left over and the last line has to be elided.
    int consumed = 0;
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(textBox.width());
        // A wrapped line still includes the space it broke at; trimming it keeps the centred text
        // from sitting off centre.
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (consumed < text.size() && !lines.isEmpty())
        lines.last() = metrics.elidedText(lines.last() + text.mid(consumed), Qt::ElideRight, textBox.width());
    painter.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop, lines.join(QLatin1Char('\n')));

    if (!isAvailable())
        paintCreateProjectSoonBadge(painter, QRectF(rect()));
}

int CreateProjectStackGroup::tileSideFor(double availableWidth)
{
    // The 12 px are the two gaps between three tiles. A width of 190 gives 59.3, floored to 59,
    // and three tiles plus gaps take 189. Below 168 px the side stays at 52, so three tiles no
    // longer fit in one row; above 204 px it stays at 64.
    return std::clamp(int(std::floor((availableWidth - 12) / 3.0)), 52, 64);
}

CreateProjectStackGroup::CreateProjectStackGroup(const QString &caption, const QList<ProjectType> &types,
                                                 const QString &selectedTypeId, std::function<void(QString)> onSelect,
                                                 QWidget *parent)
    : QWidget(parent), m_caption(new QLabel(caption.toUpper(), this)), m_tileArea(new QWidget())
{
    m_caption->setTextFormat(Qt::PlainText);
    QFont captionFont = m_caption->font();
    captionFont.setPixelSize(std::max(1, qRound(CustomTextSize::size10(this))));
    captionFont.setWeight(QFont::DemiBold);
    m_caption->setFont(captionFont);
    QPalette palette = m_caption->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(OrvaneColors::mutedText));
    m_caption->setPalette(palette);

    m_wrap = new CreateProjectWrapLayout(tileGap, m_tileArea);
    for (const ProjectType &type : types) {
        // The closure keeps its own copies of the id and onSelect, since the loop variable refers
        // into the caller's list and the tap comes long after this constructor.
        const QString id = type.id;
        auto *tile = new CreateProjectStackOptionTile(type, type.id == selectedTypeId, [onSelect, id] {
            if (onSelect)
                onSelect(id);
        });
        m_wrap->addWidget(tile);
        m_tiles.append(tile);
    }
    // The tiles follow the tile area's own width, which differs from this widget's because of the
    // tray's margins, so its resize events are watched and not the group's.
    m_tileArea->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(m_caption);
    layout->addWidget(new OrvaneChipTray(m_tileArea, QMarginsF(8, 8, 8, 8), this));
}

void CreateProjectStackGroup::setSelectedTypeId(const QString &typeId)
{
    // An id that belongs to no tile here simply clears the group's selection.
    for (CreateProjectStackOptionTile *tile : std::as_const(m_tiles))
        tile->setSelected(tile->type().id == typeId);
}

bool CreateProjectStackGroup::eventFilter(QObject *watched, QEvent *event)
{
    // The event is only observed: the base class result is returned, so the tile area still
    // handles its resize.
    if (watched == m_tileArea && event->type() == QEvent::Resize)
        sizeTiles();
    return QWidget::eventFilter(watched, event);
}

void CreateProjectStackGroup::sizeTiles()
{
    // The side depends on the width alone, so a resize that merely changes the height, as the
    // minimum height below can cause, comes back with the same side and settles.
    const int side = tileSideFor(m_tileArea->width());
    for (CreateProjectStackOptionTile *tile : std::as_const(m_tiles))
        tile->setSide(side);
    // Must follow the loop, because the height of the wrapped rows depends on the new tile sides.
    m_tileArea->setMinimumHeight(m_wrap->heightForWidth(m_tileArea->width()));
}

CreateProjectStackIconGrid::CreateProjectStackIconGrid(const QList<ProjectType> &flutterTypes,
                                                       const QList<ProjectType> &webTypes,
                                                       const QString &selectedTypeId,
                                                       std::function<void(QString)> onSelect, QWidget *parent)
    : QWidget(parent),
      m_flutter(new CreateProjectStackGroup(QStringLiteral("Flutter"), flutterTypes, selectedTypeId, onSelect, this)),
      m_web(new CreateProjectStackGroup(QStringLiteral("Web"), webTypes, selectedTypeId, onSelect, this))
{
    setObjectName(QStringLiteral("CreateProjectStackIconGrid"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(m_flutter);
    layout->addWidget(m_web);
    layout->addStretch(1);
}

// Looks through the Flutter group first, then the Web group, and returns null when no tile has the
// id. The tile stays owned by its group.
CreateProjectStackOptionTile *CreateProjectStackIconGrid::tileFor(const QString &typeId) const
{
    for (CreateProjectStackGroup *group : {m_flutter, m_web}) {
        for (CreateProjectStackOptionTile *tile : group->tiles()) {
            if (tile->type().id == typeId)
                return tile;
        }
    }
    return nullptr;
}

void CreateProjectStackIconGrid::setSelectedTypeId(const QString &typeId)
{
    // Both groups get the id, so picking a Web type also clears the tile that was selected in the
    // Flutter group.
    m_flutter->setSelectedTypeId(typeId);
    m_web->setSelectedTypeId(typeId);
}

} // namespace orvane
