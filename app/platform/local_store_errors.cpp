#include "app/platform/local_store_errors.h"

#include "app/core/errors.h"
#include "app/core/log.h"

namespace orvane {
namespace {
LocalStoreErrors::Handler &localStoreErrorHandler()
{
    static LocalStoreErrors::Handler handler;
    return handler;
}
} // namespace

void LocalStoreErrors::setHandler(Handler handler) { localStoreErrorHandler() = std::move(handler); }

bool LocalStoreErrors::hasHandler() { return bool(localStoreErrorHandler()); }

void LocalStoreErrors::resetHandler() { localStoreErrorHandler() = nullptr; }

void LocalStoreErrors::report(std::exception_ptr error)
{
    const auto handler = localStoreErrorHandler();
    if (!handler)
        return;
    try {
        handler(error);
    } catch (...) {
        log(QStringLiteral("LocalStoreErrors: handler failed: ") + errorText(std::current_exception()));
    }
}

} // namespace orvane
