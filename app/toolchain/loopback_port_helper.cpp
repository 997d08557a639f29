/*
 * Tests a loopback port by listening on it for a moment, and throws when it is taken.
 */
#include "app/toolchain/loopback_port_helper.h"

#include "app/core/errors.h"

#include <QHostAddress>
#include <QTcpServer>

namespace orvane {

QString LoopbackPortHelper::portInUseMessage(quint16 port)
{
    return QStringLiteral("Preview port %1 is still in use. Stop other previews and try again.").arg(port);
}

void LoopbackPortHelper::ensureLoopbackPortAvailable(quint16 port)
{
    QTcpServer probe;
    // Only an address in use throws; a listen that fails for another reason returns normally.
    if (!probe.listen(QHostAddress::LocalHost, port) && probe.serverError() == QAbstractSocket::AddressInUseError)
        throw OrvaneError(portInUseMessage(port));
    probe.close();
}

} // namespace orvane
