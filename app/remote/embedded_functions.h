#pragma once

#include <QHash>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// Back-end functions that the embedded back end answers in process when no
// endpoint is configured. A handler receives the request and the caller's
// user id, taken from the verified ID token; it throws an
// OrvaneCallableException ("permission-denied", "not-found", ...) to refuse.
class EmbeddedFunctions {
public:
    using Handler = std::function<QCoro::Task<QVariantMap>(QVariantMap request, QString callerUid)>;

    static void registerFunction(const QString &name, Handler handler);
    // False for every name with a hosted back end.
    static bool has(const QString &name);
    // Fails "not-found" ("<name> is not configured on this installation.")
    // when no handler has the name (every name with a hosted back end), and "unauthenticated" without a
    // signed-in caller whose token checks.
    static QCoro::Task<QVariantMap> invoke(QString name, QVariantMap request);
    // Tests only.
    static void clear();

private:
    static QHash<QString, Handler> &handlers();
};

} // namespace orvane
