#pragma once

#include "app/platform/secure_store.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// The three values of the e-mail verification flow in the secret store.
// Every call goes straight to the store installed at the time of the call;
// its failures pass to the caller unchanged.
class GetSecureStorageHelper {
public:
    static inline const QString emailVerificationCodeKey = QStringLiteral("email_verification_code");
    // The key's spelling is what stored entries of earlier versions use.
    static inline const QString emailVerificationCodeReceivedAtKey =
        QStringLiteral("email_verification_code_recived_at");
    static inline const QString emailVerificationCodeCountKey = QStringLiteral("email_verification_code_count");

    static GetSecureStorageHelper &instance();

    QCoro::Task<void> setEmailVerificationCode(QString code);
    QCoro::Task<std::optional<QString>> getEmailVerificationCode();
    QCoro::Task<void> removeEmailVerificationCode();

    // ISO-8601 date-time text of when the code was sent.
    QCoro::Task<void> setEmailVerificationCodeReceivedAt(QString isoDateTime);
    QCoro::Task<std::optional<QString>> getEmailVerificationCodeReceivedAt();

    // Number of sends left, as decimal text.
    QCoro::Task<void> setEmailVerificationCodeCount(QString count);
    QCoro::Task<std::optional<QString>> getEmailVerificationCodeCount();

private:
    // The store is taken at the call and held until the operation ends.
    static QCoro::Task<void> writeKey(QString key, QString value);
    static QCoro::Task<std::optional<QString>> readKey(QString key);
};

} // namespace orvane
