/*
 * Binds a loopback port the system picks, closes it and returns its number, or 1 when listening
 * fails.
 */
#include "tests/support/loopback_ports.h"

#include <QHostAddress>
#include <QTcpServer>

namespace orvane::test {

quint16 closedLoopbackPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 1;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace orvane::test
