/*
 * Draws a floating two-part pill, one part running the open callback and the other the dismiss
 * callback. The outer widget paints the shadow and body and animates them on hover, while the two
 * child parts paint their content on top and handle their own clicks and keys. The unread flag
 * lives in the outer widget; the open part asks for it through a callback at each paint, so a
 * change needs only a repaint.
 */
#include "app/project/dashboard/dashboard_feedback_fab_widget.h"

#include "app/project/dashboard/dashboard_glyph.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_curves.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/theme_values.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace orvane {

namespace {

// One pressable part of the pill; it paints nothing of its own but its glyph
// and, for the open part, the text and the unread dot.
class FeedbackFabPart : public QWidget {
public:
    FeedbackFabPart(const QString &glyph, const QString &text, std::function<void()> onPressed,
                    std::function<bool()> unread, QWidget *parent)
        : QWidget(parent), m_glyph(glyph), m_text(text), m_onPressed(std::move(onPressed)), m_unread(std::move(unread))
    {
        setCursor(Qt::PointingHandCursor);
        // An icon-only part has no text to announce, so screen readers get its glyph name, here
        // "close".
        setAccessibleName(text.isEmpty() ? glyph : text);
        const QFontMetrics metrics(orvaneFont(13, 600));
        // With text the width adds left margin, glyph, gap, text advance and right margin: a 100
        // px text gives 14 + 18 + 8 + 100 + 6 = 146.
        setFixedSize(text.isEmpty() ? 34 : 14 + 18 + 8 + metrics.horizontalAdvance(text) + 6, 40);
        setFocusPolicy(Qt::TabFocus);
        OrvaneFocusRing::track();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centres the 18 px glyph: 11 px above and below in the height of 40, and 8 px on either
        // side in an icon-only part 34 wide.
        const QRectF glyphBox(m_text.isEmpty() ? 8 : 14, 11, 18, 18);
        paintDashboardGlyph(painter, glyphBox, m_glyph, 18,
                            m_text.isEmpty() ? rgba(OrvaneColors::mutedText) : rgba(OrvaneColors::accent));
        // The close part is built with an empty callback, and calling an empty std::function
        // throws, so it is tested first.
        if (m_unread && m_unread()) {
            painter.setPen(QPen(rgba(OrvaneColors::baseSurface), 1.5));
            painter.setBrush(rgba(OrvaneColors::accent));
            painter.drawEllipse(QRectF(glyphBox.right() - 5, glyphBox.top() - 2, 8, 8));
        }
        if (!m_text.isEmpty()) {
            painter.setFont(orvaneFont(13, 600));
            painter.setPen(rgba(OrvaneColors::text));
            painter.drawText(QRectF(glyphBox.right() + 8, 0, width() - glyphBox.right() - 8, height()),
                             Qt::AlignLeft | Qt::AlignVCenter, m_text);
        }
        // The 2 px inset leaves a ring 36 px high, and half of that, 18, gives it fully round ends
        // like the pill.
        OrvaneFocusRing::paintIfShown(this, painter, QRectF(rect()).adjusted(2, 2, -2, -2), (height() - 4) / 2.0);
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!OrvaneFocusRing::pressOnKey(event, m_onPressed))
            QWidget::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        m_pressed = event->button() == Qt::LeftButton;
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Sliding off the part before releasing cancels the click, even when the pointer ends on
        // the other part.
        const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        m_pressed = false;
        event->accept();
        if (click && m_onPressed)
            m_onPressed();
    }

private:
    QString m_glyph;
    QString m_text;
    std::function<void()> m_onPressed;
    std::function<bool()> m_unread;
    bool m_pressed = false;
};

} // namespace

DashboardFeedbackFabWidget::DashboardFeedbackFabWidget(std::function<void()> onOpen, std::function<void()> onDismiss,
                                                       QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DashboardFeedbackFabWidget"));
    m_hover.setOnTick([this] { update(); });
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 4, 0);
    row->setSpacing(0);
    m_open = new FeedbackFabPart(QStringLiteral("chat_bubble_outline"), kText, std::move(onOpen),
                                 [this] { return m_unread; }, this);
    m_open->setObjectName(QStringLiteral("feedbackFabOpen"));
    m_close = new FeedbackFabPart(QStringLiteral("close"), QString(), std::move(onDismiss), {}, this);
    m_close->setObjectName(QStringLiteral("feedbackFabClose"));
    m_close->setToolTip(QStringLiteral("Close"));
    row->addWidget(m_open);
    row->addWidget(m_close);
}

// The parts fix their sizes in their constructor, so these widths are right before any layout
// pass. The extra 4 is the row's right margin and must change with it.
QSize DashboardFeedbackFabWidget::sizeHint() const
{
    return QSize(m_open->width() + m_close->width() + 4, 40);
}

void DashboardFeedbackFabWidget::setHasUnread(bool unread)
{
    if (m_unread == unread)
        return;
    m_unread = unread;
    // The dot is painted by the open part, so that is the widget to refresh.
    m_open->update();
}

void DashboardFeedbackFabWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(Qt::NoPen);
    const double h = OrvaneCurves::easeOut(m_hover.value());
    // The shadow goes first so the body covers all but its lower edge. Hover raises the alpha from
    // 60 to 110 and the drop from 1.5 to 3 px; at h = 0.5 they are 85 and 2.25.
    painter.setBrush(QColor(0, 0, 0, int(60 + 50 * h)));
    painter.drawRoundedRect(pill.translated(0, 1.5 + 1.5 * h), pill.height() / 2, pill.height() / 2);
    painter.setPen(QPen(rgba(OrvaneColors::hairline), 1));
    painter.setBrush(rgba(OrvaneColors::raisedSurface));
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
}

void DashboardFeedbackFabWidget::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    m_hover.forward();
}

// Moving onto a child part sends no leave event here, so the hover look holds across the whole
// pill.
void DashboardFeedbackFabWidget::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    m_hover.reverse();
}

} // namespace orvane
