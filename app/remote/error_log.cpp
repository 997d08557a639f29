/*
 * Stores unexpected errors without ever throwing back at the code that reports them. A report is
 * printed first, then accept drops it if it is a repeat or another write is running, and write
 * builds one masked document and stores it. The busy flag and the table of last acceptance times
 * are the state that reports share.
 */
#include "app/remote/error_log.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/app_version.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/field_value.h"
#include "app/remote/crud_firestore.h"
#include "app/remote/error_log_redaction.h"

#include <QUuid>

namespace orvane {

QString ErrorLog::clipLoggedText(const QString &text)
{
    // Trimming comes first, so surrounding blanks don't use up the allowed length.
    const QString trimmed = text.trimmed();
    return trimmed.size() > kMaxTextLength ? trimmed.left(kMaxTextLength) : trimmed;
}

bool ErrorLog::accept(const QString &errorCode, const QString &errorDescription, const QString &errorText)
{
    // A report refused here leaves no entry in the table, so the same error can still be stored
    // later.
    if (!BackendApp::isInitialized() || m_busy)
        return false;
    // The stack trace is not part of the key: the same error from two places counts as a repeat.
    const QString key = errorCode + QLatin1Char('|') + errorDescription.trimmed() + QLatin1Char('|') +
                        errorText.trimmed();
    const qint64 now = Clock::instance().nowMs();
    const auto last = _exceptionLastSentAt.constFind(key);
    // Accepted at 100000, an error is refused at 129999 and accepted again at 130000. A refusal
    // doesn't move the stored time, so a constantly repeating error is still stored now and then.
    if (last != _exceptionLastSentAt.constEnd() && now - *last < kRepeatWindowMs)
        return false;
    // Recorded before the write, so an error whose write fails also waits out the window.
    _exceptionLastSentAt.insert(key, now);
    return true;
}

QCoro::Task<void> ErrorLog::exception(QString errorCode, QString errorDescription, QString errorText,
                                      std::optional<QString> stackTrace)
{
    log(ErrorLogRedaction::redact(QLatin1Char('[') + errorCode + QStringLiteral("] ") + errorDescription +
                                  QStringLiteral(": ") + errorText));
    bool accepted = false;
    try {
        accepted = accept(errorCode, errorDescription, errorText);
    } catch (...) {
        accepted = false;
    }
    if (!accepted)
        co_return;
    // Nothing is awaited between accept and this line, so no other coroutine on this thread can be
    // accepted in between.
    m_busy = true;
    try {
        co_await write(errorCode, errorDescription, errorText, stackTrace);
    } catch (...) {
        // The qualified name is needed because the parameter errorText hides the function. The
        // failure is only logged, as reporting it through exception would start another write.
        log(QStringLiteral("CRUDFirestore.exception write failed: ") +
            ErrorLogRedaction::redact(orvane::errorText(std::current_exception())));
    }
    // Reached after success and failure alike; a flag left set would block later reports.
    m_busy = false;
}

QCoro::Task<void> ErrorLog::write(QString errorCode, QString errorDescription, QString errorText,
                                  std::optional<QString> stackTrace)
{
    // A failed lookup of the user or the version must not lose the report: the uid is then stored
    // as null and the version left out.
    QString userId;
    try {
        if (const auto user = AuthClient::instance().currentUser())
            userId = user->uid;
    } catch (...) {
        userId.clear();
    }
    QString appVersion;
    try {
        appVersion = co_await AppVersion::currentVersion();
    } catch (...) {
        appVersion.clear();
    }

    QVariantMap document;
    document.insert(QStringLiteral("errorCode"), errorCode);
    document.insert(QStringLiteral("uid"), userId.isEmpty() ? QVariant::fromValue(nullptr) : QVariant(userId));
    // Masked before clipping, so a cut can never leave part of a credential.
    document.insert(QStringLiteral("exception"), clipLoggedText(ErrorLogRedaction::redact(errorText)));
    document.insert(QStringLiteral("errorDescription"), ErrorLogRedaction::redact(errorDescription));
    document.insert(QStringLiteral("createdAt"), FieldValue::serverTimestamp());
    document.insert(QStringLiteral("platform"), kPlatform);
    if (!appVersion.trimmed().isEmpty())
        document.insert(QStringLiteral("appVersion"), appVersion);
    if (stackTrace && !stackTrace->trimmed().isEmpty())
        document.insert(QStringLiteral("stackTrace"), clipLoggedText(ErrorLogRedaction::redact(*stackTrace)));

    // Both copies share one id, so they can be matched. If the first write throws, the user's copy
    // is not attempted.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    co_await m_firestore.setDocument(QStringLiteral("Errors"), document, id);
    if (!userId.isEmpty())
        co_await m_firestore.setSubcollectionDocument(document, id, QStringLiteral("Users"), userId,
                                                      QStringLiteral("Errors"));
}

} // namespace orvane
