#pragma once

#include "app/ai/model/ai_activity_item.h"
#include "app/ai/model/ai_status_step.h"

#include <QRectF>

class QPainter;

namespace orvane {

// The marks in front of to-do steps and status lines. The busy mark is a
// live widget of its own (it shimmers), so it is not painted here.
enum class AiStepIconKind { skipped, done, busy, pending, statusDone, statusIdle };

class AiStepIconPainter {
public:
    static constexpr double kBox = 14;

    // Skipped, then done, then active while streaming, else an empty circle.
    static AiStepIconKind stepIcon(const AiStatusStep &step, bool streaming);
    // Done, then active while streaming, else a faint dot.
    static AiStepIconKind statusIcon(const AiStatusActivity &status, bool streaming);
    // Draws the mark centred in `box`; nothing for the busy mark.
    static void paint(QPainter &painter, const QRectF &box, AiStepIconKind kind);
};

} // namespace orvane
