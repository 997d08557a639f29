/*
 * Sizes, paints and runs a small list of commands inside its parent widget. setRows stores rows,
 * style and background and fixes the widget's size from the text metrics; painting and hit testing
 * both derive row positions from rowHeight, so they must keep sharing it. A change of shape runs
 * through m_shapeAnimation, whose ticks request a repaint, and paintEvent reads the blended radius
 * and elevation afresh. setRows neither shows nor places the widget.
 */
#include "scrivet/view/scrivet_context_menu.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

constexpr double kContextMenuPaddingX = 16;
constexpr double kContextMenuPaddingY = 8;
constexpr double kContextMenuLabelGap = 24;
constexpr int kContextMenuShortcutAlpha = 150;
constexpr int kContextMenuShortcutSize = 11;

bool contextMenuOnDarkSurface(const QColor &color) { return color.lightnessF() < 0.5; }

} // namespace

ScrivetContextMenu::ScrivetContextMenu(QWidget *parent) : QWidget(parent)
{
    // Taking focus on a click would pull the keyboard away from the editor. Without mouse tracking
    // the hover row would follow the pointer only while a button is held.
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setAttribute(Qt::WA_NoMousePropagation);
    hide();
    m_shapeListener = m_shapeAnimation.animation().addListener([this] { update(); });
}

ScrivetContextMenu::~ScrivetContextMenu()
{
    // The listener captures this, so it is removed before the animation is disposed of and the
    // members go away.
    m_shapeAnimation.animation().removeListener(m_shapeListener);
    m_shapeAnimation.dispose();
}

// Blends from the stored start to the style's radius: from 4 to 12 at a value of 0.25 gives 4 + 8
// * 0.25 = 6. The controller starts at 1, so before the first run this is the style's own radius.
double ScrivetContextMenu::paintedCornerRadius() const
{
    const double t = m_shapeAnimation.value();
    return m_fromRadius + (m_style.cornerRadius - m_fromRadius) * t;
}

double ScrivetContextMenu::paintedElevation() const
{
    const double t = m_shapeAnimation.value();
    return m_fromElevation + (m_style.elevation - m_fromElevation) * t;
}

QColor ScrivetContextMenu::surfaceColor() const
{
    // Cut from the editor's own colour, the card would vanish into the text
    // behind it on a dark theme, where a shadow barely shows: there a raised
    // surface is drawn lighter the higher it sits.
    const double elevation = paintedElevation();
    if (!contextMenuOnDarkSurface(m_background) || elevation <= 0)
        return m_background;
    // Elevation 8 gives (4.5 * ln 9 + 2) / 100, about 0.119, so a channel of 30 becomes 30 + 225 *
    // 0.119, or 57.
    const double overlay = std::clamp((4.5 * std::log(elevation + 1) + 2) / 100, 0.0, 1.0);
    const auto mix = [overlay](int channel) { return int(std::lround(channel + (255 - channel) * overlay)); };
    return QColor(mix(m_background.red()), mix(m_background.green()), mix(m_background.blue()), m_background.alpha());
}

QFont ScrivetContextMenu::labelFont() const
{
    QFont font(m_style.textStyle.fontFamily);
    // Qt refuses a pixel size of zero or less, so a size that rounds to 0 becomes 1.
    font.setPixelSize(qMax(1, qRound(m_style.textStyle.fontSize.value_or(14))));
    return font;
}

QFont ScrivetContextMenu::shortcutFont() const
{
    QFont font(m_style.textStyle.fontFamily);
    font.setPixelSize(kContextMenuShortcutSize);
    return font;
}

double ScrivetContextMenu::rowHeight() const
{
    return std::ceil(QFontMetricsF(labelFont()).height()) + 2 * kContextMenuPaddingY;
}

void ScrivetContextMenu::setRows(std::vector<Row> rows, const SuggestionStyle &style, const QColor &background)
{
    m_rows = std::move(rows);
    const bool reshaped = m_shaped && (style.cornerRadius != m_style.cornerRadius || style.elevation != m_style.elevation);
    if (reshaped) {
        // Start from what is on screen, so a change mid-way does not jump.
        m_fromRadius = paintedCornerRadius();
        m_fromElevation = paintedElevation();
    }
    // The start values above are computed from the old m_style, so it may be replaced only after
    // them. The first call has no earlier shape and does not animate.
    m_style = style;
    m_shaped = true;
    if (reshaped)
        m_shapeAnimation.forward(0.0);
    m_background = background;
    // The old index could now mean a different row, so the highlight waits for the next mouse
    // move.
    m_hovered = -1;
    const QFontMetricsF label(labelFont());
    const QFontMetricsF shortcut(shortcutFont());
    double widest = 0;
    for (const Row &row : m_rows)
        widest = std::max(widest, label.horizontalAdvance(row.label) + kContextMenuLabelGap +
                                      shortcut.horizontalAdvance(row.shortcut));
    resize(int(std::ceil(widest + 2 * kContextMenuPaddingX)), int(std::ceil(rowHeight() * double(m_rows.size()))));
    update();
}

QStringList ScrivetContextMenu::rowLabels() const
{
    QStringList labels;
    for (const Row &row : m_rows)
        labels << row.label;
    return labels;
}

void ScrivetContextMenu::activate(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    // The action may close the menu and replace the rows: keep it.
    const std::function<void()> action = m_rows[size_t(row)].action;
    if (action)
        action();
}

int ScrivetContextMenu::rowAt(double y) const
{
    // Rounds down rather than towards zero: y = -3 gives row -1 and is refused, where a bare cast
    // would pick row 0.
    const int row = int(std::floor(y / rowHeight()));
    return row >= 0 && row < int(m_rows.size()) ? row : -1;
}

void ScrivetContextMenu::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = std::max(0.0, paintedCornerRadius());
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(card, surfaceColor());
    // The menu is a child widget with no room outside its card, so its
    // elevation shows as an edge that stands out more as the surface rises:
    // dark on a light surface, light on a dark one.
    const int edgeAlpha = std::clamp(int(std::lround(paintedElevation() * 6)), 0, 96);
    // At elevation 8 the alpha is 48, from 16 up it stays at 96, and at 0 no edge is drawn.
    if (edgeAlpha > 0) {
        const int edge = contextMenuOnDarkSurface(m_background) ? 255 : 0;
        painter.setPen(QPen(QColor(edge, edge, edge, edgeAlpha), 1));
        painter.drawPath(card);
    }
    // Set after the edge is drawn, so it trims the hover fill at the rounded corners without
    // cutting the outline.
    painter.setClipPath(card);
    const QColor labelColor = m_style.textStyle.color.value_or(QColor(Qt::white));
    QColor shortcutColor = labelColor;
    shortcutColor.setAlpha(kContextMenuShortcutAlpha);
    const double h = rowHeight();
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const QRectF row(0, double(i) * h, width(), h);
        if (i == m_hovered)
            painter.fillRect(row, m_style.hoverColor);
        const QRectF inner = row.adjusted(kContextMenuPaddingX, kContextMenuPaddingY, -kContextMenuPaddingX,
                                          -kContextMenuPaddingY);
        painter.setFont(labelFont());
        painter.setPen(labelColor);
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_rows[size_t(i)].label);
        painter.setFont(shortcutFont());
        painter.setPen(shortcutColor);
        painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, m_rows[size_t(i)].shortcut);
    }
}

void ScrivetContextMenu::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // Other buttons are swallowed too, but run nothing.
    if (event->button() == Qt::LeftButton)
        activate(rowAt(event->position().y()));
}

void ScrivetContextMenu::mouseMoveEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().y());
    if (row != m_hovered) {
        m_hovered = row;
        update();
    }
}

void ScrivetContextMenu::leaveEvent(QEvent *)
{
    m_hovered = -1;
    update();
}

} // namespace orvane
