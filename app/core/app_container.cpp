/*
 * Holds the container's non-template parts: the shared instance, created on first use, the list of
 * port names and the failure path of port().
 */
#include "app/core/app_container.h"

#include "app/core/log.h"

#include <algorithm>

namespace orvane {

AppContainer &appContainer()
{
    static AppContainer container;
    return container;
}

QStringList AppContainer::registeredPortNames() const
{
    QStringList names;
    for (const auto &entry : m_ports)
        names.append(QString::fromLatin1(entry.second.name));
    // The hash map has no dependable order; sorting makes the list repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

void AppContainer::reportUnregisteredPort(const char *name)
{
    const QString line = QStringLiteral("Port %1 is not registered").arg(QString::fromLatin1(name));
    log(line);
    throw UnregisteredPort(line.toStdString());
}

} // namespace orvane
