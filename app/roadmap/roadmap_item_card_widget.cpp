/*
 * Draws one feedback item as a card and turns input on it into opening, voting or dragging. The
 * constructor lays out the vote chip and the labels once from the item it is given; after that
 * only hover, focus and drag state change what is painted. A left press is remembered, and then
 * either grows into a drag through the move handler or ends as a tap on release. The chip is a
 * child button that reports clicks by itself, so a vote does not also open the card.
 */
#include "app/roadmap/roadmap_item_card_widget.h"

#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/theme_values.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvane {

namespace {

// The up-arrow over the count; accent when the viewer has voted.
class RoadmapVoteChip final : public QAbstractButton {
public:
    RoadmapVoteChip(qint64 count, bool voted, QWidget *parent) : QAbstractButton(parent), m_voted(voted)
    {
        setText(QString::number(count));
        setFixedWidth(40);
        setMinimumHeight(52);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(voted ? QStringLiteral("Remove vote") : QStringLiteral("Vote"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = rgba(OrvaneColors::accent);
        // Only the border answers to hover and focus; fill and ink depend on the vote alone, so
        // pointing at the chip never looks like having voted.
        const bool lit = m_voted || underMouse() || hasFocus();
        QColor fill = m_voted ? accent : rgba(OrvaneColors::hoverSurface);
        fill.setAlphaF(m_voted ? 0.14 : 0.6);
        painter.setPen(QPen(lit ? accent : rgba(OrvaneColors::hairline), 1));
        painter.setBrush(fill);
        // The half-pixel inset puts the one-pixel pen on pixel centres, which keeps the straight
        // edges crisp and inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        const QColor ink = m_voted ? accent : rgba(OrvaneColors::text);
        OrvaneIcons::paint(painter, QRectF(0, 4, width(), 22), QStringLiteral("keyboard_arrow_up"), 20, ink);
        painter.setPen(ink);
        painter.setFont(orvaneFont(13, 700));
        // The arrow takes y 4 to 26 and the count starts right below it. At the minimum height of
        // 52 the count gets 52 - 30 = 22 pixels, which leaves 4 free at the bottom.
        painter.drawText(QRectF(0, 26, width(), height() - 30), Qt::AlignHCenter | Qt::AlignTop, text());
    }
    // paintEvent reads underMouse(), so entering and leaving each have to ask for a repaint.
    void enterEvent(QEnterEvent *event) override
    {
        QAbstractButton::enterEvent(event);
        update();
    }
    void leaveEvent(QEvent *event) override
    {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    bool m_voted;
};

// Plain text is forced because QLabel would otherwise guess the format and could render markup
// typed into a title. The labels let mouse events through, so a press on the text reaches the card
// itself.
QLabel *cardLabel(const QString &text, double pixels, int weight, QRgb color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(orvaneFont(pixels, weight));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(color).name(QColor::HexArgb)));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

RoadmapItemCardWidget::RoadmapItemCardWidget(RoadmapItemModel item, bool voted, std::function<void()> onTap,
                                             std::function<void()> onVote, bool allowReopenedNotice, bool draggable,
                                             QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_onTap(std::move(onTap)), m_draggable(draggable)
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_item.title);
    setCursor(draggable ? Qt::OpenHandCursor : Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 12, 10);
    row->setSpacing(10);
    m_voteChip = new RoadmapVoteChip(m_item.voteCount, voted, this);
    if (onVote) {
        // The callback is copied into the connection, so it stays valid after the constructor's
        // argument is gone.
        connect(m_voteChip, &QAbstractButton::clicked, this, [onVote] { onVote(); });
    } else {
        // Only the count: no stop for the keyboard, and a press opens the card.
        m_voteChip->setFocusPolicy(Qt::NoFocus);
        m_voteChip->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // setCardName also names the chip, so it can only run once m_voteChip exists.
    setCardName(QStringLiteral("RoadmapItemCard:") + m_item.uid);
    row->addWidget(m_voteChip, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    QLabel *title = cardLabel(m_item.title, 14, 600, OrvaneColors::text, this);
    // Caps the title at three lines: with a line spacing of 17 that is 3 * 17 + 2 = 53 pixels, and
    // longer text is cut off there.
    title->setMaximumHeight(3 * title->fontMetrics().lineSpacing() + 2);
    texts->addWidget(title);
    auto *tags = new QHBoxLayout;
    tags->setSpacing(8);
    tags->addWidget(cardLabel(roadmapItemTypeLabel(m_item.type).toUpper(), 11, 600, OrvaneColors::faintText, this));
    // Both the caller's permission and the item's own notice are needed; the result controls the
    // tag here and the longer line below.
    const bool reopened = allowReopenedNotice && m_item.hasReopenFromCompletedNotice();
    if (reopened)
        tags->addWidget(cardLabel(QStringLiteral("REOPENED"), 11, 700, 0xFFF7951F, this));
    tags->addStretch(1);
    texts->addLayout(tags);
    if (reopened) {
        QLabel *notice = cardLabel(
            roadmapReopenedFromCompletedLabel(m_item.reopenedByDisplayName.value_or(QStringLiteral("A user"))).toUpper(),
            11, 400, 0xFFF7951F, this);
        notice->setMaximumHeight(2 * notice->fontMetrics().lineSpacing() + 2);
        texts->addWidget(notice);
    }
    texts->addStretch(1);
    row->addLayout(texts, 1);
}

void RoadmapItemCardWidget::setCardName(const QString &name)
{
    setObjectName(name);
    m_voteChip->setObjectName(name + QStringLiteral(":vote"));
}

void RoadmapItemCardWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_dragging)
        painter.setOpacity(0.35);
    painter.setPen(QPen(hasFocus() ? rgba(OrvaneColors::accent) : rgba(OrvaneColors::hairline), 1));
    painter.setBrush(rgba(m_hovered ? OrvaneColors::hoverSurface : OrvaneColors::raisedSurface));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

void RoadmapItemCardWidget::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    update();
}

void RoadmapItemCardWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    update();
}

void RoadmapItemCardWidget::mousePressEvent(QMouseEvent *event)
{
    // Other buttons go to the base class, which leaves the event unaccepted so that a parent can
    // use it.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    m_pressAt = event->position().toPoint();
    event->accept();
}

void RoadmapItemCardWidget::mouseMoveEvent(QMouseEvent *event)
{
    // The distance is the sum of both axes: with a start distance of 10, moving 6 right and 5 down
    // gives 11 and starts the drag. On a card that can't be dragged the press stays pending and
    // can still end as a tap.
    if (m_pressed && m_draggable &&
        (event->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag, so a release that follows it is not taken for a tap.
        m_pressed = false;
        startDrag();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void RoadmapItemCardWidget::mouseReleaseEvent(QMouseEvent *event)
{
    // A tap needs the press and the release on this card; sliding off before letting go cancels
    // it.
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tapped && m_onTap) {
        event->accept();
        m_onTap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void RoadmapItemCardWidget::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) &&
        event->modifiers() == Qt::NoModifier && m_onTap) {
        event->accept();
        m_onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RoadmapItemCardWidget::startDrag()
{
    // The drag object takes over the mime data, which holds only the item's uid as UTF-8.
    auto *mime = new QMimeData;
    mime->setData(dragMimeType, m_item.uid.toUtf8());
    QPixmap image = grab();
    // Keeps the drag picture between 160 and 320 wide: a grab of 500 shrinks to 320, one of 100
    // grows to 160, and the height follows in proportion.
    const int width = std::clamp(image.width(), 160, 320);
    image = image.scaledToWidth(width, Qt::SmoothTransformation);
    QPixmap faded(image.size());
    faded.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is handed to the drag.
        QPainter painter(&faded);
        painter.setOpacity(0.92);
        painter.drawPixmap(0, 0, image);
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(faded);
    drag->setHotSpot(QPoint(0, 0));
    // Set after grab(), so the picture shows the card at full strength. exec() returns only when
    // the drag is over, and until then paintEvent draws the card's frame faded.
    m_dragging = true;
    update();
    drag->exec(Qt::MoveAction);
    m_dragging = false;
    update();
}

} // namespace orvane
