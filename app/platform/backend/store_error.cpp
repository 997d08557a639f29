/*
 * Turns store failure codes into their wire names and back, and builds the error that carries
 * them. One table serves both directions, so a name written by toWire is read back as the same
 * code. StoreError puts the name into its text and keeps the plain message apart, and storeCodeOf
 * recovers the code from a caught exception.
 */
#include "app/platform/backend/store_error.h"

#include <array>
#include <utility>

namespace orvane {
namespace {

// The size must equal the number of rows: a spare slot would hold Cancelled with a null name. A
// code without a row is written as "unknown".
constexpr std::array<std::pair<StoreCode, const char *>, 16> kStoreCodeNames{{
    {StoreCode::Cancelled, "cancelled"},
    {StoreCode::Unknown, "unknown"},
    {StoreCode::InvalidArgument, "invalid-argument"},
    {StoreCode::DeadlineExceeded, "deadline-exceeded"},
    {StoreCode::NotFound, "not-found"},
    {StoreCode::AlreadyExists, "already-exists"},
    {StoreCode::PermissionDenied, "permission-denied"},
    {StoreCode::ResourceExhausted, "resource-exhausted"},
    {StoreCode::FailedPrecondition, "failed-precondition"},
    {StoreCode::Aborted, "aborted"},
    {StoreCode::OutOfRange, "out-of-range"},
    {StoreCode::Unimplemented, "unimplemented"},
    {StoreCode::Internal, "internal"},
    {StoreCode::Unavailable, "unavailable"},
    {StoreCode::DataLoss, "data-loss"},
    {StoreCode::Unauthenticated, "unauthenticated"},
}};

QString storeErrorText(StoreCode code, const QString &message)
{
    // Both arguments are filled in by one call, so a "%1" inside the message is left as it is.
    return QStringLiteral("[document-store/%1] %2").arg(toWire(code), message);
}

} // namespace

QString toWire(StoreCode code)
{
    for (const auto &[value, name] : kStoreCodeNames) {
        if (value == code)
            return QLatin1String(name);
    }
    return QStringLiteral("unknown");
}

// The match is exact, case included; an unlisted name gives none rather than Unknown.
std::optional<StoreCode> storeCodeFromWire(const QString &wire)
{
    for (const auto &[value, name] : kStoreCodeNames) {
        if (wire == QLatin1String(name))
            return value;
    }
    return std::nullopt;
}

bool isRetryableInTransaction(StoreCode code)
{
    switch (code) {
    case StoreCode::InvalidArgument:
    case StoreCode::NotFound:
    case StoreCode::PermissionDenied:
    case StoreCode::OutOfRange:
    case StoreCode::Unimplemented:
    case StoreCode::DataLoss:
        return false;
    // A code added to the enum is retried unless it is listed above.
    default:
        return true;
    }
}

StoreError::StoreError(StoreCode code, const QString &message)
    : OrvaneError(storeErrorText(code, message)), m_code(code), m_detail(message)
{
}

std::optional<StoreCode> storeCodeOf(const std::exception_ptr &error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so it is sorted out first.
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const StoreError &e) {
        return e.code();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace orvane
