/*
 * Resolves host names by turning the callback of QHostInfo into a coroutine under a time limit;
 * the resolver shared by the process is held in a ProcessSlot.
 */
#include "app/platform/name_resolver.h"

#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/platform/process_slot.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QPromise>

#include <qcoro/qcorofuture.h>

namespace orvane {

using NameResolverSlot = ProcessSlot<NameResolver, SystemNameResolver>;

QCoro::Task<QList<QHostAddress>> NameResolver::resolve(QString host, qint64 timeoutMs)
{
    co_return co_await withTimeout(lookup(host), timeoutMs);
}

std::shared_ptr<NameResolver> NameResolver::shared() { return NameResolverSlot::shared(); }

NameResolver &NameResolver::instance() { return *shared(); }

void NameResolver::install(std::shared_ptr<NameResolver> resolver) { NameResolverSlot::install(std::move(resolver)); }

QCoro::Task<QList<QHostAddress>> SystemNameResolver::lookup(QString host)
{
    // The callback and this coroutine share the promise, so it outlives whichever of them ends
    // first.
    auto promise = std::make_shared<QPromise<QHostInfo>>();
    promise->start();
    QFuture<QHostInfo> future = promise->future();
    // With the application object as context, the callback runs in that object's thread.
    QHostInfo::lookupHost(host, QCoreApplication::instance(), [promise](const QHostInfo &info) {
        promise->addResult(info);
        promise->finish();
    });
    const QHostInfo info = co_await future;
    if (info.error() != QHostInfo::NoError) {
        // Both values are filled in at once, so a "%2" inside the host name is not taken for a
        // placeholder.
        throw OrvaneError(OrvaneError::Kind::Socket,
                          QStringLiteral("Failed host lookup: '%1' (%2)").arg(host, info.errorString()));
    }
    co_return info.addresses();
}

} // namespace orvane
