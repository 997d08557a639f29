#pragma once

#include <memory>

namespace orvane {

// What a chain of the turn runner reads after every wait, before it touches
// its object or the controller again: gone once the object that started the
// chain was destroyed, or the controller disposed or destroyed (its window
// closed). Taken when the chain starts.
struct AiRunnerOwner {
    std::shared_ptr<const bool> object;
    std::shared_ptr<const bool> controller;

    bool gone() const { return !*object || !*controller; }
};

} // namespace orvane
