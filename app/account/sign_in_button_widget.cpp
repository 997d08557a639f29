/*
 * Draws an outlined button whose icon and label sit inside an OrvaneInkWell, which supplies the
 * hover colour and reports taps. Whether it is enabled is settled in the constructor: either the
 * tap is connected there or the whole button is faded and made deaf to the mouse. The label's font
 * is set on resize.
 */
#include "app/account/sign_in_button_widget.h"

#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/theme_values.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace orvane {

SignInButtonWidget::SignInButtonWidget(const QString &label, const QString &iconName, std::function<void()> onTap,
                                       bool enabled, QWidget *parent)
    : QWidget(parent), m_enabled(enabled)
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addStretch(1);
    m_icon = new QLabel(content);
    m_icon->setPixmap(OrvaneIcons::pixmap(iconName, 22, rgba(OrvaneColors::text), devicePixelRatioF()));
    row->addWidget(m_icon);
    m_label = new QLabel(label, content);
    // Plain text keeps markup characters in a label from being read as rich text.
    m_label->setTextFormat(Qt::PlainText);
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, rgba(OrvaneColors::text));
    m_label->setPalette(pal);
    row->addWidget(m_label);
    row->addStretch(1);

    m_ink = new OrvaneInkWell(content, this);
    m_ink->setBorderRadius(8);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_ink);
    if (enabled) {
        m_ink->setHoverColor(QColor::fromRgba(OrvaneColors::hoverTint));
        // Calling an empty std::function throws, so a button without a callback gets no
        // connection.
        if (onTap)
            connect(m_ink, &OrvaneInkWell::tapped, this, [onTap] { onTap(); });
    } else {
        auto *fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(0.45);
        // The widget takes ownership of the effect, which fades its children along with it.
        setGraphicsEffect(fade);
        // No action, no hover and no pointer feedback at all.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_ink->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

QString SignInButtonWidget::label() const { return m_label->text(); }

void SignInButtonWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_label->setFont(orvaneFont(CustomTextSize::size14(this), 500));
}

void SignInButtonWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(rgba(OrvaneColors::hairline), 1));
    painter.setBrush(Qt::NoBrush);
    // A one pixel pen is centred on its path, so the half pixel inset keeps the whole stroke
    // inside: at width 100 the path runs from 0.5 to 99.5. The radius matches the ink well's.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

} // namespace orvane
