#pragma once

#include "app/ui/orvane_animation_controller.h"

#include <QRect>
#include <QString>
#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;

namespace orvane {

class ControllerAiAssistant;

// The short notice of an agent mode switch ("Auto → Plan", "Agent suggests
// Plan mode") over the transcript's end: a pill that slides up and fades in
// while the assistant holds a notice, and back out when it clears it.
class AiAgentModeSwitchToast : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 transitionMs = 180;
    static constexpr int sideInset = 12;
    static constexpr int bottomInset = 52;
    static constexpr int pillHeight = 30;
    // Room around the pill for its shadow, inside the widget.
    static constexpr int shadowMargin = 6;

    explicit AiAgentModeSwitchToast(ControllerAiAssistant &assistant, QWidget *parent = nullptr);

    // The transcript's area in the parent; the toast rests inside it.
    void placeIn(const QRect &area);

    bool isShown() const { return m_shown; }
    // 0 hidden .. 1 fully in place.
    double transition() const { return m_transition.value(); }
    QLabel *textLabel() const { return m_text; }
    QRect restingGeometry() const { return m_resting; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _onAssistantChanged();
    void _applyTransition();

    ControllerAiAssistant &m_assistant;
    QLabel *m_text = nullptr;
    QGraphicsOpacityEffect *m_fade = nullptr;
    OrvaneAnimationController m_transition;
    QRect m_resting;
    bool m_shown = false;
};

} // namespace orvane
