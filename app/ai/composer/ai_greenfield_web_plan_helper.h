#pragma once

#include "app/ai/model/ai_turn_plan.h"

#include <QString>

namespace orvane {

// A phased plan for building a new website in a web project that is still
// almost empty, tied to the type's motion style, the project's Identity DNA
// and the verify step.
class AiGreenfieldWebPlanHelper {
public:
    static constexpr int kMaxGreenfieldFiles = 6;

    static bool shouldChunkPlan(int fileCount, const QString &projectTypeId, const QString &message);
    static AiTurnPlan phasedPlan(const QString &projectTypeId, const QString &message);
};

} // namespace orvane
