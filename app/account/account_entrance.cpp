#include "app/account/account_entrance.h"

#include "app/core/clock.h"
#include "app/ui/orvane_animation_controller.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace orvane {

namespace {

// Owned by the widget, so the animation and its timer end with it.
class AccountEntranceFade : public QObject {
public:
    AccountEntranceFade(QWidget *widget, int delayMs, int durationMs)
        : QObject(widget), m_fade(new QGraphicsOpacityEffect(widget)), m_animation(this, durationMs)
    {
        m_fade->setOpacity(0.0);
        widget->setGraphicsEffect(m_fade);
        m_animation.setOnTick([this] {
            if (m_fade)
                m_fade->setOpacity(m_animation.value());
        });
        m_animation.setOnStatus([this, widget](OrvaneAnimationController::Status status) {
            // A finished fade leaves no effect behind: an effect costs an
            // offscreen pass on every paint.
            if (status == OrvaneAnimationController::Status::completed && m_fade) {
                m_fade = nullptr;
                widget->setGraphicsEffect(nullptr);
            }
        });
        m_start = Clock::instance().singleShot(delayMs, this, [this] { m_animation.forward(); });
    }

private:
    QGraphicsOpacityEffect *m_fade;
    OrvaneAnimationController m_animation;
    TimerHandle m_start;
};

} // namespace

void fadeInAccountWidget(QWidget *widget, int delayMs, int durationMs)
{
    new AccountEntranceFade(widget, delayMs, durationMs);
}

} // namespace orvane
