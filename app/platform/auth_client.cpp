#include "app/platform/auth_client.h"

#include "app/platform/embedded_auth_client.h"

namespace orvane {

namespace {
std::shared_ptr<AuthClient> &installedAuthClient()
{
    static std::shared_ptr<AuthClient> client;
    return client;
}
} // namespace

std::shared_ptr<AuthClient> AuthClient::shared()
{
    auto &client = installedAuthClient();
    if (!client)
        client = std::make_shared<EmbeddedAuthClient>();
    return client;
}

AuthClient &AuthClient::instance() { return *shared(); }

void AuthClient::install(std::shared_ptr<AuthClient> client) { installedAuthClient() = std::move(client); }

} // namespace orvane
