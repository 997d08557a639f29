#pragma once

#include <optional>

namespace orvane {

struct UserModel;

// Who pays for AI turns.
class AiAccessHelper {
public:
    // True for a signed-in user who is not banned and has set a personal
    // agent API key: such users' turns are not charged to their balance.
    static bool skipsOrvaneCreditBilling(const std::optional<UserModel> &user);
};

} // namespace orvane
