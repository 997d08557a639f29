/*
 * Paints a pill-shaped switch from m_on, which only the constructor and setOn write, so a click
 * alone never moves the knob.
 */
#include "app/ai/composer_bar/ai_composer_switch_mark.h"

#include "app/ui/orvane_colors.h"

#include <QPainter>

namespace orvane {

AiComposerSwitchMark::AiComposerSwitchMark(bool on, std::function<void(bool)> onChanged, QWidget *parent)
    : QAbstractButton(parent), m_onChanged(std::move(onChanged)), m_on(on)
{
    setFixedSize(34, 18);
    setProperty("on", on);
    if (!m_onChanged) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        return;
    }
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The call runs on a local copy, so the handler stays alive even if it deletes this switch
        // and m_onChanged with it.
        const auto report = m_onChanged;
        report(!m_on);
    });
}

void AiComposerSwitchMark::setOn(bool on)
{
    m_on = on;
    setProperty("on", on);
    update();
}

void AiComposerSwitchMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_on ? QColor::fromRgba(OrvaneColors::accent) : withAlphaColor(OrvaneColors::text, 0.18));
    p.drawRoundedRect(QRectF(rect()), 9, 9);
    p.setBrush(QColor::fromRgba(OrvaneColors::text));
    // At the fixed width of 34 the knob spans 18 to 32 when on and 2 to 16 when off, a 2 px margin
    // either way.
    p.drawEllipse(QRectF(m_on ? width() - 16 : 2, 2, 14, 14));
}

} // namespace orvane
