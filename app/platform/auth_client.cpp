/*
 * Routes access to the process-wide authentication client through one ProcessSlot.
 */
#include "app/platform/auth_client.h"

#include "app/platform/embedded_auth_client.h"
#include "app/platform/process_slot.h"

namespace orvane {

using AuthClientSlot = ProcessSlot<AuthClient, EmbeddedAuthClient>;

std::shared_ptr<AuthClient> AuthClient::shared() { return AuthClientSlot::shared(); }

// The temporary pointer ends with this call, so the reference lasts only while another owner holds
// the client.
AuthClient &AuthClient::instance() { return *shared(); }

void AuthClient::install(std::shared_ptr<AuthClient> client) { AuthClientSlot::install(std::move(client)); }

} // namespace orvane
