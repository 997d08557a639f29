#pragma once

#include "app/core/errors.h"

#include <QString>

#include <optional>

namespace orvane {

// Failure codes of the document store, named as the hosted store names them.
enum class StoreCode {
    Cancelled,
    Unknown,
    InvalidArgument,
    DeadlineExceeded,
    NotFound,
    AlreadyExists,
    PermissionDenied,
    ResourceExhausted,
    FailedPrecondition,
    Aborted,
    OutOfRange,
    Unimplemented,
    Internal,
    Unavailable,
    DataLoss,
    Unauthenticated,
};

// "not-found", "permission-denied", "deadline-exceeded", ...
QString toWire(StoreCode code);
std::optional<StoreCode> storeCodeFromWire(const QString &wire);

// Whether a transaction attempt that failed with `code` is tried again: a
// conflict and every failure that may pass by itself; never a refusal such as
// "permission-denied" or "invalid-argument".
bool isRetryableInTransaction(StoreCode code);

// The one error every store operation throws. Its text is
// "[document-store/<code>] <message>", so the code survives wherever only the
// text of an error travels (log lines, error reports).
class StoreError : public OrvaneError {
public:
    StoreError(StoreCode code, const QString &message);

    StoreCode code() const { return m_code; }
    QString codeName() const { return toWire(m_code); }
    QString detail() const { return m_detail; }

private:
    StoreCode m_code;
    QString m_detail;
};

// The store code of any caught error; none when it is not a StoreError.
std::optional<StoreCode> storeCodeOf(const std::exception_ptr &error);

} // namespace orvane
