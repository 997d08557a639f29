/*
 * Completes a fetch without any request by handing back activeValues().
 */
#include "app/platform/embedded_remote_config_client.h"

namespace orvane {

QCoro::Task<QVariantMap> EmbeddedRemoteConfigClient::fetchServerValues()
{
    co_return activeValues();
}

} // namespace orvane
