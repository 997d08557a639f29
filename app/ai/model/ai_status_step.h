#pragma once

#include <QString>

namespace orvane {

// One to-do step; steps are identified by their exact label.
struct AiStatusStep {
    QString label;
    bool isActive = false;
    bool isDone = false;
    bool isSkipped = false;

    bool isFinished() const { return isDone || isSkipped; }
    bool isPending() const { return !isActive && !isDone && !isSkipped; }
    friend bool operator==(const AiStatusStep &, const AiStatusStep &) = default;
};

} // namespace orvane
