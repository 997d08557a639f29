#pragma once

#include "app/ai/panel/ai_transcript_scroll_position.h"

#include <QObject>
#include <QPointer>

namespace orvane {

class OrvaneScrollController;
class OrvaneScrollPosition;

// The transcript's scroll logic over the list's scroll controller: its one
// laid-out position, none while there is none or several.
class AiTranscriptControllerScrollPosition final : public QObject, public AiTranscriptScrollPosition {
    Q_OBJECT
public:
    explicit AiTranscriptControllerScrollPosition(OrvaneScrollController *controller, QObject *parent = nullptr);

    std::optional<double> offset() const override;
    std::optional<double> minExtent() const override;
    std::optional<double> maxExtent() const override;
    bool userScrollingTowardsTop() const override;
    void jumpTo(double offset) override;
    void animateTo(double offset, qint64 durationMs, std::function<void()> onEnd) override;
    void endWheelSession() override;

private:
    OrvaneScrollPosition *position() const;
    void checkAnimationEnd();

    QPointer<OrvaneScrollController> m_controller;
    QPointer<OrvaneScrollPosition> m_animated;
    std::function<void()> m_onAnimationEnd;
    QMetaObject::Connection m_changed, m_ended;
};

} // namespace orvane
