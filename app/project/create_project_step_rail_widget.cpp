/*
 * Paints a row of numbered step dots with connectors and titles, and animates the dot of the
 * current step to a larger size. The current index is the one piece of state that decides the
 * look: nodeState compares each step with it, and the colours, labels and connectors follow from
 * that. Each dot has an animation controller whose value runs from 0 to 1; dotDiameterAt turns it
 * into a size, and dotRect places the dot for both the wide and the narrow layout. Index changes
 * go through setCurrentIndex, which starts the animations and asks for a repaint.
 */
#include "app/project/create_project_step_rail_widget.h"

#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_animation_controller.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"

#include <QPainter>

#include <algorithm>

namespace orvane {

CreateProjectStepRailWidget::CreateProjectStepRailWidget(const QStringList &titles, int currentIndex,
                                                         QWidget *parent)
    : QWidget(parent), m_titles(titles), m_current(currentIndex)
{
    setObjectName(QStringLiteral("CreateProjectStepRailWidget"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // One controller per title, made once: titles and dots share their indexes, and the title list
    // is not changed afterwards.
    for (int i = 0; i < m_titles.size(); ++i) {
        auto dot = std::make_unique<OrvaneAnimationController>(this, dotAnimationMs);
        dot->setOnTick([this] { update(); });
        m_dots.push_back(std::move(dot));
    }
    syncDots(false);
}

// Defined here because the header only forward-declares OrvaneAnimationController, and destroying
// the dots needs the full type.
CreateProjectStepRailWidget::~CreateProjectStepRailWidget() = default;

void CreateProjectStepRailWidget::setCurrentIndex(int index)
{
    // Callers may set the same index again and again, as a general refresh does; returning here
    // leaves a running animation alone.
    if (index == m_current)
        return;
    // Has to be set before syncDots, which reads m_current to find the active dot.
    m_current = index;
    syncDots(true);
    update();
}

// Sends the active dot towards 1 and the others towards 0. Without animation the values are set
// directly, as on construction. An index outside the titles leaves no dot active, so they all go
// to 0.
void CreateProjectStepRailWidget::syncDots(bool animate)
{
    for (int i = 0; i < int(m_dots.size()); ++i) {
        const bool active = nodeState(i, m_current) == CreateProjectStepNodeState::active;
        if (!animate)
            m_dots[i]->setValue(active ? 1.0 : 0.0);
        else if (active)
            m_dots[i]->forward();
        else
            m_dots[i]->reverse();
    }
}

CreateProjectStepNodeState CreateProjectStepRailWidget::nodeState(int index, int current)
{
    if (index < current)
        return CreateProjectStepNodeState::complete;
    if (index == current)
        return CreateProjectStepNodeState::active;
    return CreateProjectStepNodeState::upcoming;
}

QString CreateProjectStepRailWidget::compactTitle() const
{
    if (m_titles.isEmpty())
        return QString();
    // With two titles, an index of 5 gives the second title and -1 gives the first, although no
    // dot is drawn as active in either case.
    return m_titles.at(std::clamp(m_current, 0, int(m_titles.size()) - 1));
}

QString CreateProjectStepRailWidget::dotLabel(int index, int current)
{
    return nodeState(index, current) == CreateProjectStepNodeState::complete ? QString()
                                                                            : QString::number(index + 1);
}

double CreateProjectStepRailWidget::dotDiameterAt(int index) const
{
    if (index < 0 || index >= int(m_dots.size()))
        return dotDiameter;
    // Goes from 32 px at value 0 to 36 px at value 1, so halfway through the animation it is 34
    // px.
    return dotDiameter + (activeDotDiameter - dotDiameter) * m_dots[index]->value();
}

QSize CreateProjectStepRailWidget::sizeHint() const
{
    // The factor 1.6 turns the font size into a line height: a text size of 12 gives 19 px, and 36
    // + 8 + 19 makes a height of 63.
    const int text = qRound(CustomTextSize::size12(this) * 1.6);
    return QSize(wideMinWidth, int(activeDotDiameter) + 8 + text);
}

QSize CreateProjectStepRailWidget::minimumSizeHint() const
{
    // Full-size dots side by side, without connectors: 72 px for two steps. An empty rail still
    // asks for the width of one dot.
    return QSize(int(activeDotDiameter) * std::max<int>(1, int(m_titles.size())), sizeHint().height());
}

// Centres are computed from the full dot size, not the animated one, so dots grow and shrink in
// place without moving their neighbours.
QRectF CreateProjectStepRailWidget::dotRect(int index, double centreY) const
{
    const int count = int(m_titles.size());
    double centreX = 0;
    if (isWide()) {
        // The span runs from the first centre to the last. Two steps at a width of 600 give a span
        // of 92 and centres at 254 and 346.
        const double span = (count - 1) * (activeDotDiameter + connectorLength);
        centreX = width() / 2.0 - span / 2.0 + index * (activeDotDiameter + connectorLength);
    } else {
        // The outer dots touch the edges and the rest share the width evenly: two steps at 400 px
        // have centres at 18 and 382. A single step is centred, which also avoids dividing by
        // zero.
        const double gap = count > 1 ? (width() - activeDotDiameter) / (count - 1) : 0;
        centreX = count > 1 ? activeDotDiameter / 2.0 + index * gap : width() / 2.0;
    }
    const double d = dotDiameterAt(index);
    return QRectF(centreX - d / 2.0, centreY - d / 2.0, d, d);
}

void CreateProjectStepRailWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int count = int(m_titles.size());
    const double centreY = activeDotDiameter / 2.0 + 1;
    const QColor accent = QColor::fromRgba(OrvaneColors::accent);
    const QColor bright = QColor::fromRgba(OrvaneColors::text);
    const QColor muted = QColor::fromRgba(OrvaneColors::mutedText);

    // Starts at 1 because connector i joins step i - 1 to step i, so a rail with one step has
    // none.
    for (int i = 1; i < count; ++i) {
        const QRectF from = dotRect(i - 1, centreY);
        const QRectF to = dotRect(i, centreY);
        painter.setPen(QPen(connectorHighlighted(i, m_current) ? accent : QColor::fromRgba(OrvaneColors::hairline), 2));
        // The ends keep 4 px away from the dots as they are sized now, so the line stretches and
        // shrinks along with the animation.
        painter.drawLine(QPointF(from.right() + 4, centreY), QPointF(to.left() - 4, centreY));
    }
    for (int i = 0; i < count; ++i) {
        const CreateProjectStepNodeState state = nodeState(i, m_current);
        const QRectF dot = dotRect(i, centreY);
        const bool active = state == CreateProjectStepNodeState::active;
        painter.setPen(QPen(state == CreateProjectStepNodeState::upcoming ? QColor::fromRgba(OrvaneColors::hairline)
                                                                         : accent,
                            active ? 2.5 : 1.5));
        painter.setBrush(state == CreateProjectStepNodeState::complete ? withAlphaColor(OrvaneColors::accent, 0.22)
                                                                      : QColor::fromRgba(OrvaneColors::baseSurface));
        painter.drawEllipse(dot);
        if (state == CreateProjectStepNodeState::complete) {
            // A completed step gets a check mark in place of its number, so the digit drawing
            // below is skipped.
            OrvaneIcons::paint(painter, dot, QStringLiteral("check"), dot.width() * 0.55, bright);
            continue;
        }
        QFont digits = font();
        digits.setBold(true);
        digits.setStyleHint(QFont::Monospace);
        // Follows the animated diameter: 14 px in a 36 px dot and 13 px in a 32 px one.
        digits.setPixelSize(std::max(1, qRound(dot.width() * 0.4)));
        painter.setFont(digits);
        painter.setPen(active ? bright : muted);
        painter.drawText(dot, Qt::AlignCenter, dotLabel(i, m_current));
    }

    const double textTop = activeDotDiameter + 8;
    if (isWide()) {
        for (int i = 0; i < count; ++i) {
            const CreateProjectStepNodeState state = nodeState(i, m_current);
            QFont titleFont = font();
            titleFont.setPixelSize(std::max(1, qRound(CustomTextSize::size10(this))));
            titleFont.setWeight(state == CreateProjectStepNodeState::active ? QFont::Bold : QFont::DemiBold);
            painter.setFont(titleFont);
            painter.setPen(state == CreateProjectStepNodeState::upcoming ? muted : bright);
            const QRectF dot = dotRect(i, centreY);
            // The title box is 120 px wide and centred on its dot, so the text stays under the dot
            // while its size changes.
            const QRectF box(dot.center().x() - 60, textTop, 120, height() - textTop);
            painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop, m_titles.at(i).toUpper());
        }
        return;
    }
    // The narrow rail has room for one title, centred across the whole width and not under its
    // dot.
    QFont titleFont = font();
    titleFont.setPixelSize(std::max(1, qRound(CustomTextSize::size12(this))));
    titleFont.setWeight(QFont::DemiBold);
    painter.setFont(titleFont);
    painter.setPen(bright);
    painter.drawText(QRectF(0, textTop, width(), height() - textTop), Qt::AlignHCenter | Qt::AlignTop,
                     compactTitle());
}

} // namespace orvane
