/*
 * Decides the credit exemption; no user, a ban or a blank key each means false.
 */
#include "app/billing/ai_access_helper.h"

#include "app/account/user_model.h"

namespace orvane {

bool AiAccessHelper::skipsOrvaneCreditBilling(const std::optional<UserModel> &user)
{
    return user && !user->isBanned && !user->personalCursorApiKey.value_or(QString()).trimmed().isEmpty();
}

} // namespace orvane
