#pragma once

#include <QFuture>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// The one gate to the text core for the whole process: concurrent callers
// share one initialisation, a failure is reported and the next call retries.
class ScrivetBootstrapHelper {
public:
    static QFuture<bool> ensureInitialized();
    static bool isInitialized();
    static std::optional<QString> lastError();

    // Tests replace the core's init (a real EditorNativeLib with a wrong
    // hash, or one that waits for a handshake) and start from scratch.
    static void setInitializerForTest(std::function<QCoro::Task<void>()> init);
    static void resetForTest();

private:
    static QCoro::Task<void> _initialize(std::shared_ptr<QPromise<bool>> promise);
    static bool _isAlreadyInitializedError(const QString &text);
};

} // namespace orvane
