/*
 * Tests TCP reachability with one socket per target and reduces the results to a single boolean.
 * Each attempt ends by connection, error or time-out and counts itself off in a shared outcome,
 * whose future the caller awaits. canConnect() is the same path with one target.
 */
#include "app/platform/tcp_probe.h"

#include "app/core/clock.h"

#include <QPromise>
#include <QTcpSocket>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace orvane {

// Held by a coroutine frame below, so it needs external linkage.
namespace detail {
// Settles a shared boolean outcome once; later calls are ignored.
struct TcpProbeOutcome {
    QPromise<bool> promise;
    bool settled = false;
    int pending = 0;

    void settle(bool value)
    {
        if (settled)
            return;
        settled = true;
        promise.addResult(value);
        promise.finish();
    }
};
} // namespace detail

namespace {



// Starts one connection attempt; `onResult` runs exactly once.
void startTcpProbe(const QString &host, quint16 port, qint64 timeoutMs, std::function<void(bool)> onResult)
{
    auto *socket = new QTcpSocket();
    // Each handler below holds its own copy of finish, so the flag and the timer handle sit behind
    // shared pointers; a plain bool would be copied and stop only its own handler.
    auto done = std::make_shared<bool>(false);
    auto timer = std::make_shared<TimerHandle>();
    auto finish = [socket, done, timer, onResult = std::move(onResult)](bool ok) {
        if (*done)
            return;
        *done = true;
        timer->cancel();
        // The flag is already set, so a signal raised by the abort is ignored. This can run inside
        // one of the socket's own signals, hence deleteLater().
        socket->abort();
        socket->deleteLater();
        onResult(ok);
    };
    QObject::connect(socket, &QTcpSocket::connected, socket, [finish] { finish(true); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket, [finish] { finish(false); });
    *timer = Clock::instance().singleShot(timeoutMs, socket, [finish] { finish(false); });
    // Comes last, so that handlers and timer are in place even if the attempt fails at once.
    socket->connectToHost(host, port);
}

} // namespace

QCoro::Task<bool> TcpProbe::canConnect(QString host, quint16 port, qint64 timeoutMs)
{
    QList<Target> targets;
    targets.append(Target{host, port});
    co_return co_await anyConnects(std::move(targets), timeoutMs);
}

QCoro::Task<bool> TcpProbe::anyConnects(QList<Target> targets, qint64 timeoutMs)
{
    if (targets.isEmpty())
        co_return false;
    auto outcome = std::make_shared<detail::TcpProbeOutcome>();
    outcome->promise.start();
    // Has to be complete before the first attempt starts, or an early failure could look like the
    // last one.
    outcome->pending = int(targets.size());
    QFuture<bool> future = outcome->promise.future();
    for (const auto &target : targets) {
        startTcpProbe(target.host, target.port, timeoutMs, [outcome](bool ok) {
            // Three targets that fail, connect and fail take the count to 2, 1 and 0: the second
            // settles true, and the false from the third is ignored.
            --outcome->pending;
            if (ok)
                outcome->settle(true);
            else if (outcome->pending == 0)
                outcome->settle(false);
        });
    }
    co_return co_await future;
}

} // namespace orvane
