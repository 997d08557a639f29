#include "app/firebase/tooling/firebase_oauth_loopback_helper.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/loopback_http_server.h"
#include "app/toolchain/preview_port_helper.h"

#include <QHostAddress>

namespace orvane {

namespace {

int &firebaseLoopbackPortSlot()
{
    static int port = FirebaseOAuthLoopbackHelper::kDefaultLoopbackPort;
    return port;
}

} // namespace

int FirebaseOAuthLoopbackHelper::loopbackPort() { return firebaseLoopbackPortSlot(); }

void FirebaseOAuthLoopbackHelper::setLoopbackPort(int port)
{
    firebaseLoopbackPortSlot() = port > 0 && port <= 65535 ? port : kDefaultLoopbackPort;
}

QString FirebaseOAuthLoopbackHelper::redirectUriForPort(int port)
{
    return QStringLiteral("http://localhost:%1").arg(port);
}

QCoro::Task<std::shared_ptr<FirebaseOAuthLoopbackCapture>> FirebaseOAuthLoopbackHelper::start(QString expectedState)
{
    const int port = loopbackPort();
    QCoro::Task<void> freeing = PreviewPortHelper::ensureLoopbackPortAvailable(port);
    co_await std::move(freeing);
    QList<std::shared_ptr<LoopbackHttpServer>> servers;
    auto ipv4 = std::make_shared<LoopbackHttpServer>();
    if (!ipv4->listen(QHostAddress(QHostAddress::LocalHost), quint16(port)))
        throw OrvaneError(QStringLiteral("Could not listen on 127.0.0.1:%1: ").arg(port) + ipv4->errorString());
    servers.append(ipv4);
    auto ipv6 = std::make_shared<LoopbackHttpServer>();
    if (ipv6->listen(QHostAddress(QHostAddress::LocalHostIPv6), quint16(port)))
        servers.append(ipv6);
    else
        log(QStringLiteral("FirebaseOAuthLoopbackHelper: IPv6 bind skipped — ") + ipv6->errorString());
    co_return std::make_shared<FirebaseOAuthLoopbackCapture>(redirectUriForPort(port), expectedState, servers);
}

} // namespace orvane
