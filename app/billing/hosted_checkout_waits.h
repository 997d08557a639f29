#pragma once

#include "app/billing/token_checkout_launch.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvane {

namespace detail {
template<typename T>
struct SharedOutcome;
}

// The hosted checkouts still waiting for their paid record, one per
// purchase. A second press on the same purchase must not create a second
// session (it could be paid twice): it opens the waiting page again and
// answers what the running wait answers.
class HostedCheckoutWaits {
public:
    HostedCheckoutWaits();
    ~HostedCheckoutWaits();
    HostedCheckoutWaits(const HostedCheckoutWaits &) = delete;
    HostedCheckoutWaits &operator=(const HostedCheckoutWaits &) = delete;

    // The purchase key: its kind, the project and, for domains, the name.
    static QString keyOf(const QString &kind, const QString &projectId, const QString &name = QString());

    bool isWaiting(const QString &key) const { return m_waits->contains(key); }
    // None when no checkout of the purchase waits; else the page is opened
    // again and the running wait's answer given.
    QCoro::Task<std::optional<bool>> joinWaiting(QPointer<QWidget> screen, QString key);
    // Runs the hosted checkout of the launch as the purchase's wait.
    QCoro::Task<bool> run(QPointer<QWidget> screen, QString key, TokenCheckoutLaunch launch);

private:
    struct Wait {
        QString checkoutUrl;
        std::shared_ptr<detail::SharedOutcome<bool>> outcome;
    };
    using Table = QHash<QString, Wait>;
    static QCoro::Task<void> drive(std::shared_ptr<Table> table, QString key, QPointer<QWidget> screen,
                                   TokenCheckoutLaunch launch, std::shared_ptr<detail::SharedOutcome<bool>> outcome);
    // Shared with the running waits, which may outlive this object.
    std::shared_ptr<Table> m_waits;
};

} // namespace orvane
