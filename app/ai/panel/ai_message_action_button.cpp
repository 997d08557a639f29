/*
 * Draws a fixed 22 px icon button by hand and runs its action on a left click or on a key the
 * focus ring helper accepts. The picture is kept in m_painted, so whatever changes the label,
 * icon, tint or hover state must go through forgetPainted, or the old picture stays on screen.
 * Mouse and keyboard both end in trigger.
 */
#include "app/ai/panel/ai_message_action_button.h"

#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_plain_tooltip.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace orvane {

AiMessageActionButton::AiMessageActionButton(const QString &label, const QString &icon, std::function<void()> action,
                                             std::optional<QColor> tint, QWidget *parent)
    : QWidget(parent), m_action(std::move(action))
{
    setFixedSize(22, 22);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    OrvaneFocusRing::track();
    setAttribute(Qt::WA_Hover);
    setLook(label, icon, tint);
}

void AiMessageActionButton::setLook(const QString &label, const QString &icon, std::optional<QColor> tint)
{
    m_label = label;
    m_icon = icon;
    m_tint = tint;
    setOrvanePlainToolTip(this, label);
    forgetPainted();
}

void AiMessageActionButton::forgetPainted()
{
    m_painted.clear();
    update();
}

void AiMessageActionButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_painted.draw(*this, painter, [this](QPainter &p) {
        p.setRenderHint(QPainter::Antialiasing);
        if (m_hovered) {
            QPainterPath box;
            box.addRoundedRect(QRectF(rect()), 6, 6);
            p.fillPath(box, rgba(OrvaneColors::hoverTint));
        }
        // A given tint wins over the hover colour, so a tinted button shows hover by its
        // background box alone. Without a tint the icon goes from muted at 0.75 alpha to the full
        // text colour.
        const QColor color = m_tint ? *m_tint
                             : m_hovered ? rgba(OrvaneColors::text)
                                         : withAlphaColor(OrvaneColors::mutedText, 0.75);
        OrvaneIcons::paint(p, QRectF(rect()), m_icon, 14.0, color);
    });
    // Over the kept picture: the ring comes and goes with the keyboard focus.
    OrvaneFocusRing::paintIfShown(this, painter, QRectF(rect()), 6);
}

void AiMessageActionButton::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    forgetPainted();
}

void AiMessageActionButton::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    forgetPainted();
}

void AiMessageActionButton::trigger()
{
    // The action is copied first because it may destroy this button, and m_action with it, while
    // it is still running. The local copy keeps the captured values alive until the call returns.
    const auto action = m_action;
    if (action)
        action();
}

void AiMessageActionButton::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the button does nothing, so a press can be taken back by dragging off it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        trigger();
}

void AiMessageActionButton::keyPressEvent(QKeyEvent *event)
{
    if (!OrvaneFocusRing::pressOnKey(event, [this] { trigger(); }))
        QWidget::keyPressEvent(event);
}

} // namespace orvane
