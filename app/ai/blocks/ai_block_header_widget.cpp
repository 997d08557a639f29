/*
 * Paints a one-line title with its optional icon, chevron and subtitle, and keeps the finished
 * picture for later paints. The setters throw away what a new value makes stale and end in
 * forgetPainted; paintEvent then has the cache draw, handing it paintHeader as the way to make the
 * picture. sizeHint, titleRect and shownTitle work from the same side widths, so the room asked
 * for matches the room painted. The title's width and its cut form are worked out on demand in
 * const methods and kept in mutable fields.
 */
#include "app/ai/blocks/ai_block_header_widget.h"

#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_icons.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace orvane {
namespace {

constexpr int kBlockHeaderGap = 4;
constexpr int kBlockHeaderLineGap = 2;

} // namespace

AiBlockHeaderWidget::AiBlockHeaderWidget(const Look &look, QWidget *parent)
    : AiTapRowWidget(parent), m_look(look)
{
    OrvaneFocusRing::track();
    // What the fonts leave open (the letter spacing) comes from the widget's
    // font when painted: measured without it, a title is cut short.
    m_look.titleFont = look.titleFont.resolve(font());
    m_look.subtitleFont = look.subtitleFont.resolve(font());
    // The look is set once, here, so both line heights can be kept for good; only the title's
    // width still depends on the text.
    m_titleHeight = QFontMetrics(m_look.titleFont, this).height();
    m_subtitleHeight = QFontMetrics(m_look.subtitleFont, this).height();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void AiBlockHeaderWidget::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    // -1 means not measured yet, and whoever needs the width first measures it. The elided room
    // goes back to -1 too: a real room is at least 0, so the next shownTitle cuts the new title
    // even when the width stayed the same.
    m_titleAdvance = -1;
    m_elidedRoom = -1;
    updateGeometry();
    forgetPainted();
}

void AiBlockHeaderWidget::setSubtitle(const QString &subtitle)
{
    if (subtitle == m_subtitle)
        return;
    // Only a subtitle that appears or goes away changes the height, and its width never counts in
    // sizeHint. Swapping one text for another therefore needs a repaint but no new layout.
    const bool reshaped = subtitle.isEmpty() != m_subtitle.isEmpty();
    m_subtitle = subtitle;
    if (reshaped)
        updateGeometry();
    forgetPainted();
}

void AiBlockHeaderWidget::setChevron(Chevron chevron)
{
    if (chevron == m_chevron)
        return;
    // Turning from right to down keeps the same square, so only gaining or losing the chevron asks
    // for a new layout.
    const bool reshaped = (chevron == Chevron::none) != (m_chevron == Chevron::none);
    m_chevron = chevron;
    if (reshaped)
        updateGeometry();
    forgetPainted();
}

int AiBlockHeaderWidget::leadingWidth() const
{
    // With the default icon size of 14 this is 14 + 4 + 2 = 20; without an icon the title starts
    // at the padding.
    return m_look.iconName.isEmpty() ? 0 : m_look.iconSize + kBlockHeaderGap + 2;
}

int AiBlockHeaderWidget::chevronWidth() const
{
    return m_chevron == Chevron::none ? 0 : kBlockHeaderGap + m_look.chevronSize;
}

QSize AiBlockHeaderWidget::sizeHint() const
{
    if (m_titleAdvance < 0)
        m_titleAdvance = QFontMetrics(m_look.titleFont, this).horizontalAdvance(m_title);
    // The chevron can be taller than the title, so the line takes the larger of the two. A title
    // of 17, a chevron of 14 and a subtitle of 15 give 17 + 2 + 15 = 34 before the padding.
    int height = std::max(m_titleHeight, m_chevron == Chevron::none ? 0 : m_look.chevronSize);
    if (!m_subtitle.isEmpty())
        height += kBlockHeaderLineGap + m_subtitleHeight;
    const int width = leadingWidth() + m_titleAdvance + chevronWidth();
    return QSize(width + m_look.padding.left() + m_look.padding.right(),
                 height + m_look.padding.top() + m_look.padding.bottom());
}

// No minimum width: a narrow parent cuts the title instead of being forced wider by it.
QSize AiBlockHeaderWidget::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

QRect AiBlockHeaderWidget::titleRect() const
{
    const QRect inner = rect().marginsRemoved(m_look.padding);
    const int lineHeight = std::max(m_titleHeight, m_chevron == Chevron::none ? 0 : m_look.chevronSize);
    const int left = inner.left() + leadingWidth();
    // QRect::right() is the last column inside, hence the + 1. An inner width of 100 with icon and
    // chevron of 14 leaves 100 - 20 - 18 = 62 for the title.
    const int room = std::max(0, inner.right() + 1 - left - chevronWidth());
    if (m_titleAdvance < 0)
        m_titleAdvance = QFontMetrics(m_look.titleFont, this).horizontalAdvance(m_title);
    // No wider than the text, because a chevron that is not at the end is placed from this
    // rectangle's right side.
    return QRect(left, inner.top(), std::min(room, m_titleAdvance), lineHeight);
}

QString AiBlockHeaderWidget::shownTitle() const
{
    const QRect inner = rect().marginsRemoved(m_look.padding);
    const int room = std::max(0, inner.width() - leadingWidth() - chevronWidth());
    // The room also shrinks or grows with the chevron, so setChevron needs no reset of its own: a
    // different room cuts the title again.
    if (room != m_elidedRoom) {
        if (m_titleAdvance < 0)
            m_titleAdvance = QFontMetrics(m_look.titleFont, this).horizontalAdvance(m_title);
        // Most titles fit: only a cut one pays for the elision.
        m_elided = m_titleAdvance <= room ? m_title
                                          : QFontMetrics(m_look.titleFont, this).elidedText(m_title, Qt::ElideRight, room);
        m_elidedRoom = room;
    }
    return m_elided;
}

void AiBlockHeaderWidget::forgetPainted()
{
    m_painted.clear();
    update();
}

void AiBlockHeaderWidget::resizeEvent(QResizeEvent *event)
{
    AiTapRowWidget::resizeEvent(event);
    // Qt repaints a resized widget by itself, so dropping the old picture is enough.
    m_painted.clear();
}

void AiBlockHeaderWidget::paintEvent(QPaintEvent *)
{
    if (size().isEmpty())
        return;
    QPainter painter(this);
    m_painted.draw(*this, painter, [this](QPainter &cache) { paintHeader(cache); });
    // The focus mark is drawn over the kept picture: a header reached with
    // Tab must show that Space or Return will act on it.
    OrvaneFocusRing::paintIfShown(this, painter, QRectF(rect()), 4);
}

void AiBlockHeaderWidget::focusInEvent(QFocusEvent *event)
{
    AiTapRowWidget::focusInEvent(event);
    // The ring lies outside the kept picture, so a repaint shows or removes it and m_painted stays
    // valid.
    update();
}

void AiBlockHeaderWidget::focusOutEvent(QFocusEvent *event)
{
    AiTapRowWidget::focusOutEvent(event);
    update();
}

void AiBlockHeaderWidget::paintHeader(QPainter &painter) const
{
    const QRect inner = rect().marginsRemoved(m_look.padding);
    const QRect title = titleRect();
    if (!m_look.iconName.isEmpty()) {
        const QRectF icon(inner.left(), title.center().y() - m_look.iconSize / 2.0, m_look.iconSize, m_look.iconSize);
        OrvaneIcons::paint(painter, icon, m_look.iconName, m_look.iconSize, rgba(m_look.iconColor));
    }
    painter.setFont(m_look.titleFont);
    painter.setPen(rgba(m_look.titleColor));
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownTitle());
    if (m_chevron != Chevron::none) {
        const int x = m_look.chevronAtEnd ? inner.right() + 1 - m_look.chevronSize : title.right() + 1 + kBlockHeaderGap;
        // Two strokes, as the kit's chevron glyphs draw them.
        const QPointF centre(x + m_look.chevronSize / 2.0, title.center().y() + 0.5);
        // At size 14 an arm is 2.52: the right chevron is 2.52 wide and 5.04 high, the other two
        // are 5.04 wide and 2.52 high.
        const double arm = m_look.chevronSize * 0.18;
        QPolygonF stroke;
        if (m_chevron == Chevron::right)
            stroke << centre + QPointF(-arm / 2, -arm) << centre + QPointF(arm / 2, 0) << centre + QPointF(-arm / 2, arm);
        else if (m_chevron == Chevron::down)
            stroke << centre + QPointF(-arm, -arm / 2) << centre + QPointF(0, arm / 2) << centre + QPointF(arm, -arm / 2);
        else
            stroke << centre + QPointF(-arm, arm / 2) << centre + QPointF(0, -arm / 2) << centre + QPointF(arm, arm / 2);
        // Saved and restored so that antialiasing and the round pen stay with the chevron.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(rgba(m_look.chevronColor), 1.5);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawPolyline(stroke);
        painter.restore();
    }
    if (!m_subtitle.isEmpty()) {
        const QFontMetrics metrics(m_look.subtitleFont, this);
        // The subtitle starts under the title, not under the icon, and runs to the right padding,
        // since the chevron takes no room on this line.
        const QRect line(title.left(), title.bottom() + 1 + kBlockHeaderLineGap,
                         std::max(0, inner.right() + 1 - title.left()), metrics.height());
        painter.setFont(m_look.subtitleFont);
        painter.setPen(rgba(m_look.subtitleColor));
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(m_subtitle, Qt::ElideRight, line.width()));
    }
}

} // namespace orvane
