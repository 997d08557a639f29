/*
 * Opens a payment page in the browser and then waits for the paid record to appear in the document
 * store. showHostedCheckoutDialog picks the path by purpose: tokens go to the in-app dialog, the
 * others through waitForPaidRecord to a query wait or a document wait. Both waits read once, then
 * attach a listener whose callbacks settle a shared CheckoutListenerWait, while finishCheckoutWait
 * suspends on it and cleans up. The first outcome counts: a confirming snapshot, a store error or
 * the inactivity limit.
 */
#include "app/billing/hosted_checkout.h"

#include "app/billing/hosted_checkout_dialog_widget.h"
#include "app/core/clock.h"
#include "app/core/log.h"
#include "app/platform/app_constant.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/document_store.h"
#include "app/platform/backend/query.h"
#include "app/platform/backend/store_error.h"
#include "app/platform/url_launcher.h"
#include "app/ui/orvane_scaffold_messenger.h"

#include <QCoreApplication>
#include <QUrl>

#include <coroutine>
#include <memory>

namespace orvane {

namespace {

// One wait on a live listener: the result lands here and the waiting
// coroutine resumes on a later event-loop turn, so the listener is never
// cancelled from inside its own callback.
struct CheckoutListenerWait {
    // Has a value once the wait is settled, also after an error, when it holds false and error is
    // set. An empty result means still waiting.
    std::optional<bool> result;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    Subscription subscription;
    TimerHandle limit;
    bool resumeQueued = false;

    // Only the first call counts. A limit that fires after a confirming snapshot, or an error
    // after the limit, changes nothing.
    void settle(bool value, std::exception_ptr failure = nullptr)
    {
        if (result)
            return;
        result = value;
        error = std::move(failure);
        limit.cancel();
        queueResume();
    }

    void queueResume()
    {
        // Without a waiter there is nothing to resume yet; await_ready or await_suspend will find
        // the result. The flag and the emptied waiter keep the handle from being resumed twice,
        // which would be undefined behaviour.
        if (!waiter || resumeQueued)
            return;
        resumeQueued = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [h = std::exchange(waiter, nullptr)] { h.resume(); },
            Qt::QueuedConnection);
    }
};

struct CheckoutWaitAwaiter {
    std::shared_ptr<CheckoutListenerWait> wait;
    bool await_ready() const noexcept { return wait->result.has_value(); }
    void await_suspend(std::coroutine_handle<> h)
    {
        wait->waiter = h;
        // Settled between the check and the suspension: resume at once.
        if (wait->result)
            wait->queueResume();
    }
    void await_resume() const noexcept {}
};

// Replaces the running timer, so the limit measures silence and not total time. It is 2,100,000
// ms, or 35 minutes: a snapshot without the record at minute 30 moves the end to minute 65.
void restartCheckoutLimit(const std::shared_ptr<CheckoutListenerWait> &wait)
{
    wait->limit.cancel();
    // Held weakly, so a pending timer does not keep the wait alive once the coroutine has dropped
    // it.
    std::weak_ptr<CheckoutListenerWait> weak = wait;
    wait->limit = Clock::instance().singleShot(HostedCheckout::waitLimitMs, [weak] {
        if (auto w = weak.lock())
            w->settle(false);
    });
}

// Each snapshot either confirms or restarts the limit; an error ends the
// wait with that error.
template<typename Snapshot>
std::function<void(const Snapshot &)> checkoutSnapshotHandler(const std::shared_ptr<CheckoutListenerWait> &wait,
                                                 bool (*confirms)(const Snapshot &))
{
    std::weak_ptr<CheckoutListenerWait> weak = wait;
    return [weak, confirms](const Snapshot &snapshot) {
        auto w = weak.lock();
        // A snapshot arriving after the result must not start the limit again.
        if (!w || w->result)
            return;
        if (confirms(snapshot))
            w->settle(true);
        else
            restartCheckoutLimit(w);
    };
}

StoreErrorListener checkoutStoreErrorHandler(const std::shared_ptr<CheckoutListenerWait> &wait)
{
    std::weak_ptr<CheckoutListenerWait> weak = wait;
    return [weak](const StoreError &error) {
        // Stored as an exception pointer, so the error is thrown in the waiting coroutine and not
        // inside the listener's callback.
        if (auto w = weak.lock())
            w->settle(false, std::make_exception_ptr(error));
    };
}

bool checkoutQueryConfirms(const QuerySnapshot &snapshot) { return !snapshot.isEmpty(); }
bool checkoutDocumentConfirms(const DocumentSnapshot &snapshot) { return snapshot.exists; }

// Awaits the wait, stops listening and answers (or throws) its result.
QCoro::Task<bool> finishCheckoutWait(std::shared_ptr<CheckoutListenerWait> wait)
{
    CheckoutWaitAwaiter awaiter{wait};
    co_await awaiter;
    // Runs before the error is rethrown, so listener and timer are stopped on every outcome.
    wait->subscription.cancel();
    wait->limit.cancel();
    if (wait->error)
        std::rethrow_exception(wait->error);
    co_return *wait->result;
}

QString checkoutSignedInUid()
{
    const auto user = AuthClient::instance().currentUser();
    return user ? user->uid : QString();
}

// Matches the session together with the signed-in uid, and the type where one is given. Signed
// out, there is no uid to match and the answer is false at once.
QCoro::Task<bool> waitForOwnRecord(QString collectionPath, QString sessionId, std::optional<QString> type)
{
    const QString uid = checkoutSignedInUid();
    if (uid.isEmpty())
        co_return false;
    Query query = Query(collectionPath)
                      .where(QStringLiteral("userUid"), QueryOperator::Equal, uid)
                      .where(QStringLiteral("checkoutSessionId"), QueryOperator::Equal, sessionId);
    if (type)
        query = query.where(QStringLiteral("type"), QueryOperator::Equal, *type);
    // One matching document already proves the payment, so no more are requested.
    co_return co_await HostedCheckout::waitForFirestoreQueryMatch(query.limit(1));
}

QCoro::Task<bool> waitForPaidRecord(CheckoutPurpose purpose, QString sessionId)
{
    // Domain and storage records are found by a document path built from the session: session s1
    // gives domain_s1 or storage_bundle_s1 under the transaction history. The other awaited
    // purposes are found by a query on the record's fields.
    switch (purpose) {
    case CheckoutPurpose::domain:
        if (checkoutSignedInUid().isEmpty())
            co_return false;
        co_return co_await HostedCheckout::waitForDocument(AppConstant::transactionHistoryPath +
                                                           QStringLiteral("/domain_") + sessionId);
    case CheckoutPurpose::storage:
        if (checkoutSignedInUid().isEmpty())
            co_return false;
        co_return co_await HostedCheckout::waitForDocument(AppConstant::transactionHistoryPath +
                                                           QStringLiteral("/storage_bundle_") + sessionId);
    case CheckoutPurpose::hosting:
        co_return co_await waitForOwnRecord(AppConstant::subscriptionsPath, sessionId, QStringLiteral("hosting"));
    case CheckoutPurpose::supportSubscription:
        co_return co_await waitForOwnRecord(AppConstant::subscriptionsPath, sessionId, QStringLiteral("support"));
    case CheckoutPurpose::deployStore:
        co_return co_await waitForOwnRecord(AppConstant::deployOrdersPath, sessionId, std::nullopt);
    case CheckoutPurpose::token:
        break;
    }
    co_return false;
}

} // namespace

bool HostedCheckout::openCheckoutPage(const QPointer<QWidget> &screen, const QString &address)
{
    // Strict parsing rejects a malformed address instead of repairing it. That, another scheme, a
    // missing host and a failed launch all end in the same snack bar and false.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const bool secure = url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
                        !url.host().isEmpty();
    if (secure && UrlLauncher::launchExternal(url))
        return true;
    if (screen) {
        if (auto *messenger = OrvaneScaffoldMessenger::of(screen.data())) {
            SnackBarRequest request;
            request.content = openFailedText;
            messenger->showSnackBar(request);
        }
    }
    return false;
}

QCoro::Task<bool> HostedCheckout::showHostedCheckoutDialog(QPointer<QWidget> screen, TokenCheckoutLaunch launch)
{
    if (launch.purpose == CheckoutPurpose::token) {
        // A dialog closed without a bool answer counts as not paid.
        const auto closed = co_await HostedCheckoutDialogWidget::show(screen, launch);
        co_return closed.value_or(false);
    }
    // No wait is started when the page did not open, since no payment could follow from it.
    if (!openCheckoutPage(screen, launch.checkoutUrl))
        co_return false;
    co_return co_await waitForPaidRecord(launch.purpose, launch.sessionId);
}

QCoro::Task<bool> HostedCheckout::waitForFirestoreQueryMatch(Query query)
{
    auto wait = std::make_shared<CheckoutListenerWait>();
    try {
        auto store = BackendApp::documentStore();
        // Answers at once when the record is already there, without a listener or timer.
        const QuerySnapshot first = co_await store->get(query);
        if (!first.isEmpty())
            co_return true;
        restartCheckoutLimit(wait);
        wait->subscription = store->listenQuery(query, checkoutSnapshotHandler<QuerySnapshot>(wait, &checkoutQueryConfirms), checkoutStoreErrorHandler(wait));
        // Awaited inside the try: returning the task unawaited would let a listener's StoreError
        // pass the catch below.
        co_return co_await finishCheckoutWait(wait);
    } catch (const StoreError &error) {
        log(QStringLiteral("waitForFirestoreQueryMatch: ") + error.codeName() + QStringLiteral(" ") + error.detail());
        co_return false;
    }
}

QCoro::Task<bool> HostedCheckout::waitForDocument(QString documentPath)
{
    auto store = BackendApp::documentStore();
    // No catch here, unlike the query wait: a failed read or listener error reaches the caller,
    // which can tell it from a false.
    const DocumentSnapshot first = co_await store->get(documentPath);
    if (first.exists)
        co_return true;
    auto wait = std::make_shared<CheckoutListenerWait>();
    restartCheckoutLimit(wait);
    wait->subscription =
        store->listenDocument(documentPath, checkoutSnapshotHandler<DocumentSnapshot>(wait, &checkoutDocumentConfirms), checkoutStoreErrorHandler(wait));
    co_return co_await finishCheckoutWait(wait);
}

} // namespace orvane
