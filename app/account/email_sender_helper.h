#pragma once

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

enum class EmailVerificationSendResult { sent, rateLimited, failed };

// Sends the e-mail verification code and the welcome e-mail through the
// back-end functions, and checks codes. A code is five decimal digits from
// the system's secure random source; it is good for 15 minutes and five
// wrong tries, and only for the address it was sent to in this run.
class EmailSenderHelper {
public:
    static constexpr int sendsPerWindow = 3;
    static constexpr qint64 windowMs = 15 * 60 * 1000;
    static constexpr qint64 codeLifetimeMs = 15 * 60 * 1000;
    static constexpr int maxWrongTries = 5;

    QCoro::Task<EmailVerificationSendResult> sendVerificationEmail(QString email);
    QCoro::Task<bool> sendWelcomeEmail(std::optional<QString> displayName, QString email);
    static QString _generateVerificationCode();

    // True when the code was sent to this address (trimmed, lower-cased) in
    // this run, has not expired and has not been tried wrong too often.
    // Counts a wrong try. The caller deletes the code after a match.
    static QCoro::Task<bool> checkCode(QString code, QString email);
    static void forgetLastCode();
    // Whether the back-end function that sends codes has an address here.
    static bool isVerificationEmailConfigured();
};

} // namespace orvane
