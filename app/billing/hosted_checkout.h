#pragma once

#include "app/billing/token_checkout_launch.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace orvane {

class Query;

// Payment happens in the user's browser: the hosted checkout opens the
// provider's page there and, for purchases the back end records as
// documents, waits on a live listener until the paid record appears.
class HostedCheckout {
public:
    // The listener's inactivity limit; every snapshot restarts it.
    static constexpr qint64 waitLimitMs = 2100LL * 1000;
    static inline const QString openFailedText = QStringLiteral("Could not open checkout. Check your connection.");

    // True only once the launch's paid record was seen. Token purchases
    // (and anything the reply did not name) get the in-app dialog, which
    // never confirms and so answers false. A document-store failure of a
    // domain or storage wait and a malformed address are thrown.
    static QCoro::Task<bool> showHostedCheckoutDialog(QPointer<QWidget> screen, TokenCheckoutLaunch launch);

    // Opens an https address in the browser. Anything else (mailto: among
    // the addresses the launcher takes) is not opened: a checkout address
    // comes from a reply, and only a payment page belongs there. A refusal
    // or failure shows the snack bar on the screen, while it is shown.
    static bool openCheckoutPage(const QPointer<QWidget> &screen, const QString &address);

    // True once the query has a document; false when the stream ends, the
    // limit fires or the store reports a failure (logged).
    static QCoro::Task<bool> waitForFirestoreQueryMatch(Query query);
    // True once the document exists; store failures are thrown.
    static QCoro::Task<bool> waitForDocument(QString documentPath);
};

} // namespace orvane
