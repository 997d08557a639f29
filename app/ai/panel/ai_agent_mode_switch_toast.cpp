/*
 * Shows the assistant's mode notice as a painted pill that slides and fades. A change of the
 * assistant updates the label and may start the transition; each tick then sets place and opacity
 * from the transition's value. The resting rectangle from placeIn is the base for both the slide
 * and the room the text gets.
 */
#include "app/ai/panel/ai_agent_mode_switch_toast.h"

#include "app/ai/controller/controller_ai_assistant.h"
#include "app/ai/panel/ai_assistant_panel_parts.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace orvane {

AiAgentModeSwitchToast::AiAgentModeSwitchToast(ControllerAiAssistant &assistant, QWidget *parent)
    : QWidget(parent), m_assistant(assistant), m_transition(this, transitionMs)
{
    setObjectName(QStringLiteral("AiAgentModeSwitchToast"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(shadowMargin + 12, shadowMargin, shadowMargin + 12, shadowMargin);
    row->setSpacing(6);
    row->addStretch(1);
    auto *icon = new QLabel(this);
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(OrvaneIcons::pixmap(QStringLiteral("undo"), 14, QColor::fromRgba(OrvaneColors::mutedText)));
    row->addWidget(icon);
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(OrvaneColors::text));
    m_text->setPalette(palette);
    row->addWidget(m_text);
    row->addStretch(1);
    m_fade = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(m_fade);
    m_transition.setOnTick([this] { _applyTransition(); });
    connect(&m_assistant, &ChangeNotifier::changed, this, [this] { _onAssistantChanged(); });
    // A notice may already be there when the toast is made, and the signal reports later changes
    // only.
    _onAssistantChanged();
    // The call above applies the transition only when one was started, so the first state is set
    // here in either case.
    _applyTransition();
}

void AiAgentModeSwitchToast::placeIn(const QRect &area)
{
    const int height = pillHeight + 2 * shadowMargin;
    // The widget is larger than the pill by the shadow margin on every side. In an area 400 wide
    // and 500 high at the origin it starts at 6, 412 and measures 388 by 42, so the pill's band
    // starts at 12, 418 and ends 52 above the bottom. The + 1 is there because QRect::bottom() is
    // the last row inside the area.
    m_resting = QRect(area.left() + sideInset - shadowMargin,
                      area.bottom() + 1 - bottomInset - pillHeight - shadowMargin,
                      qMax(0, area.width() - 2 * sideInset + 2 * shadowMargin), height);
    _applyTransition();
}

void AiAgentModeSwitchToast::_onAssistantChanged()
{
    const QString notice = m_assistant.effectiveModeNotice().value_or(QString());
    const bool shown = !notice.isEmpty();
    // The last notice stays on the pill while it fades out.
    if (shown && notice != m_text->toolTip()) {
        // The tooltip holds the whole notice, so it also serves as the value to compare with; the
        // label may hold a shortened one.
        m_text->setToolTip(notice);
        const int room = qMax(0, m_resting.width() - 2 * shadowMargin - 60);
        m_text->setText(m_text->fontMetrics().elidedText(notice, Qt::ElideRight, room));
        update();
    }
    if (assistant_panel::startOverlayTransition(m_transition, m_shown, shown))
        _applyTransition();
}

void AiAgentModeSwitchToast::_applyTransition()
{
    resize(m_resting.size());
    // From a fifth of its height below its place.
    assistant_panel::applyOverlaySlideFade(this, m_fade, m_resting.topLeft(), m_transition.value(), 0.2 * pillHeight,
                                           m_shown);
}

void AiAgentModeSwitchToast::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int textWidth = m_text->fontMetrics().horizontalAdvance(m_text->text());
    // Icon 14, spacing 6 and 12 of padding at each end: a text 100 wide gives a pill of 144,
    // unless the widget is narrower.
    const int pillWidth = qMin(width() - 2 * shadowMargin, textWidth + 14 + 6 + 24);
    const QRectF pill(QPointF((width() - pillWidth) / 2.0, shadowMargin), QSizeF(pillWidth, pillHeight));
    // A soft shadow: a few widening, fainter outlines under the pill.
    for (int i = shadowMargin; i > 0; --i) {
        // The outlines overlap, so their faint alphas add up towards the pill and only one layer
        // is left at the outer edge.
        QColor shade(0, 0, 0, 10);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shade);
        const QRectF spread = pill.adjusted(-i, -i + 2, i, i + 2);
        painter.drawRoundedRect(spread, spread.height() / 2, spread.height() / 2);
    }
    painter.setPen(QPen(QColor::fromRgba(OrvaneColors::hairline), 1.0));
    painter.setBrush(QColor::fromRgba(OrvaneColors::raisedSurface));
    // Half a pixel inwards, so that the one pixel pen falls on whole pixels.
    const QRectF outline = pill.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(outline, outline.height() / 2, outline.height() / 2);
}

} // namespace orvane
