#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace orvane {

// Host-name look-up through the operating system's resolver, with a time
// limit on the project's clock.
class NameResolver {
public:
    virtual ~NameResolver() = default;

    // The addresses of `host` (possibly none). Throws a SocketException
    // ("Failed host lookup: '<host>' ...") when the look-up fails and a
    // TimeoutException when it outlives `timeoutMs`; a late answer is dropped.
    QCoro::Task<QList<QHostAddress>> resolve(QString host, qint64 timeoutMs);

    // The process-wide resolver: the system one unless another was installed.
    static NameResolver &instance();
    static std::shared_ptr<NameResolver> shared();
    // nullptr restores the system resolver.
    static void install(std::shared_ptr<NameResolver> resolver);

protected:
    // One look-up without a time limit.
    virtual QCoro::Task<QList<QHostAddress>> lookup(QString host) = 0;
};

class SystemNameResolver final : public NameResolver {
protected:
    QCoro::Task<QList<QHostAddress>> lookup(QString host) override;
};

} // namespace orvane
