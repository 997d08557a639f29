#include "app/platform/method_channel_registry.h"

namespace orvane {

MethodChannelRegistry &MethodChannelRegistry::instance()
{
    static MethodChannelRegistry registry;
    return registry;
}

void MethodChannelRegistry::setHandler(const QString &channel, Handler handler)
{
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

bool MethodChannelRegistry::hasHandler(const QString &channel) const { return m_handlers.contains(channel); }

MethodResult MethodChannelRegistry::invoke(const QString &channel, const QString &method,
                                           const QVariant &arguments) const
{
    const auto it = m_handlers.constFind(channel);
    if (it == m_handlers.cend())
        return MethodResult::notImplemented();
    // A copy, so that a handler that replaces itself finishes safely.
    const Handler handler = it.value();
    return handler(method, arguments);
}

} // namespace orvane
