/*
 * Lets repeated purchases of the same thing share one checkout wait. run starts drive for a new
 * key or joins the wait in the table, and all callers await the same SharedOutcome.
 */
#include "app/billing/hosted_checkout_waits.h"

#include "app/billing/hosted_checkout.h"
#include "app/core/async.h"

namespace orvane {

HostedCheckoutWaits::HostedCheckoutWaits() : m_waits(std::make_shared<Table>()) {}

HostedCheckoutWaits::~HostedCheckoutWaits() = default;

QString HostedCheckoutWaits::keyOf(const QString &kind, const QString &projectId, const QString &name)
{
    // Kind a, project p1 and name " Shop " give a, p1 and shop on three lines, so case and outer
    // spaces do not make a second wait.
    return kind + QLatin1Char('\n') + projectId + QLatin1Char('\n') + name.trimmed().toLower();
}

QCoro::Task<std::optional<bool>> HostedCheckoutWaits::joinWaiting(QPointer<QWidget> screen, QString key)
{
    const auto found = m_waits->constFind(key);
    if (found == m_waits->constEnd())
        co_return std::nullopt;
    // Copied out first: the entry may be erased while this call is suspended.
    const auto outcome = found->outcome;
    HostedCheckout::openCheckoutPage(screen, found->checkoutUrl);
    co_return co_await detail::awaitSharedOutcome<bool>(outcome);
}

QCoro::Task<bool> HostedCheckoutWaits::run(QPointer<QWidget> screen, QString key, TokenCheckoutLaunch launch)
{
    if (m_waits->contains(key)) {
        const auto joined = co_await joinWaiting(screen, key);
        co_return joined.value_or(false);
    }
    auto outcome = std::make_shared<detail::SharedOutcome<bool>>();
    // Inserted before drive starts, because drive erases the entry when it ends and may end
    // without suspending.
    m_waits->insert(key, Wait{launch.checkoutUrl, outcome});
    drive(m_waits, key, screen, std::move(launch), outcome);
    co_return co_await detail::awaitSharedOutcome<bool>(outcome);
}

QCoro::Task<void> HostedCheckoutWaits::drive(std::shared_ptr<Table> table, QString key, QPointer<QWidget> screen,
                                             TokenCheckoutLaunch launch,
                                             std::shared_ptr<detail::SharedOutcome<bool>> outcome)
{
    try {
        outcome->value = co_await HostedCheckout::showHostedCheckoutDialog(screen, std::move(launch));
    } catch (...) {
        outcome->error = std::current_exception();
    }
    // Only this wait's entry: a later purchase under the same key is its own.
    const auto found = table->constFind(key);
    if (found != table->constEnd() && found->outcome == outcome)
        table->erase(found);
    // Comes after the erase, so a resumed caller that buys again starts a new wait instead of
    // joining this finished one.
    outcome->finish();
}

} // namespace orvane
