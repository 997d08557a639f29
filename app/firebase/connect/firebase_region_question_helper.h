#pragma once

#include "app/core/ordered_json.h"

#include <QString>

namespace orvane {

// The question block of a question the cloud tools returned ready-made.
class FirebaseRegionQuestionHelper {
public:
    // "```orvane-question", the map as JSON indented by two blanks in the
    // order it came, "```". Backticks are written as their JSON escape: three
    // in a value would otherwise end the block early.
    static QString fence(const Json &question);
};

} // namespace orvane
