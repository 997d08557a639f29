#pragma once

#include "app/core/ordered_json.h"
#include "app/firebase/connect/firebase_services_provision_helper.h"

#include <QString>

#include <optional>

namespace orvane {

// The question block of a question the cloud tools returned ready-made.
class FirebaseRegionQuestionHelper {
public:
    // "```orvane-question", the map as JSON indented by two blanks in the
    // order it came, "```". Backticks are written as their JSON escape: three
    // in a value would otherwise end the block early.
    static QString fence(const Json &question);
    // The service whose region question has this id, compared exactly after
    // trimming; none for another or a blank id.
    static std::optional<FirebaseProvisionableService> serviceForQuestionId(const std::optional<QString> &questionId);
    static bool isFirebaseRegionQuestionId(const std::optional<QString> &questionId);
};

} // namespace orvane
