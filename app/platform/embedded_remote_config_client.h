#pragma once

#include "app/platform/remote_config_client.h"

namespace orvane {

// The client used when no hosted configuration is deployed: the server holds
// no values of its own, so a fetch completes and leaves the values in force
// as they are (the in-app defaults, unless something was activated before).
class EmbeddedRemoteConfigClient final : public RemoteConfigClient {
protected:
    QCoro::Task<QVariantMap> fetchServerValues() override;
};

} // namespace orvane
