#include "app/account/email_sender_helper.h"

#include "app/core/log.h"
#include "app/platform/app_constant.h"
#include "app/platform/get_secure_storage_helper.h"
#include "app/platform/network_time_helper.h"
#include "app/remote/services.h"

#include <QRandomGenerator>

namespace orvane {

namespace {

// What this run remembers of the last code it sent; the code itself lives
// only in the secure store and in the e-mail.
struct LastVerificationCode {
    QString email;
    QDateTime sentAt;
    int wrongTries = 0;
};

std::optional<LastVerificationCode> &lastVerificationCode()
{
    static std::optional<LastVerificationCode> last;
    return last;
}

// Takes as long whatever the codes hold, so timing says nothing of them.
bool codesEqualConstantTime(const QByteArray &a, const QByteArray &b)
{
    const qsizetype length = std::max(a.size(), b.size());
    unsigned difference = unsigned(a.size() ^ b.size());
    for (qsizetype i = 0; i < length; ++i) {
        const unsigned char x = i < a.size() ? uchar(a[i]) : 0;
        const unsigned char y = i < b.size() ? uchar(b[i]) : 0;
        difference |= unsigned(x ^ y);
    }
    return difference == 0;
}

} // namespace

QString EmailSenderHelper::_generateVerificationCode()
{
    return QString::number(10000 + QRandomGenerator::system()->bounded(90000));
}

bool EmailSenderHelper::isVerificationEmailConfigured()
{
    return !AppConstant::backendFunctionEndpoint(QStringLiteral("sendVerificationEmail")).isEmpty();
}

void EmailSenderHelper::forgetLastCode() { lastVerificationCode().reset(); }

QCoro::Task<EmailVerificationSendResult> EmailSenderHelper::sendVerificationEmail(QString email)
{
    const QString address = email.trimmed().toLower();
    if (address.isEmpty())
        co_return EmailVerificationSendResult::failed;
    const QString code = _generateVerificationCode();
    auto &store = GetSecureStorageHelper::instance();
    bool countOk = false;
    const std::optional<QString> storedCount = co_await store.getEmailVerificationCodeCount();
    int count = storedCount ? storedCount->trimmed().toInt(&countOk) : 0;
    if (!storedCount || !countOk)
        count = sendsPerWindow;
    const std::optional<QString> storedAt = co_await store.getEmailVerificationCodeReceivedAt();
    std::optional<QDateTime> sentAt;
    if (storedAt) {
        const QDateTime parsed = QDateTime::fromString(storedAt->trimmed(), Qt::ISODateWithMs);
        if (parsed.isValid())
            sentAt = parsed;
    }
    if (count <= 0) {
        const QDateTime now = co_await NetworkTimeHelper::instance().nowUtc();
        const qint64 elapsedMs = sentAt.value_or(now).msecsTo(now);
        if (elapsedMs < windowMs)
            co_return EmailVerificationSendResult::rateLimited;
        count = sendsPerWindow;
    }
    co_await store.setEmailVerificationCode(code);
    co_await store.setEmailVerificationCodeCount(QString::number(count - 1));
    const QDateTime now = co_await NetworkTimeHelper::instance().nowUtc();
    co_await store.setEmailVerificationCodeReceivedAt(now.toUTC().toString(Qt::ISODateWithMs));
    lastVerificationCode() = LastVerificationCode{address, now, 0};
    const auto answer = co_await Services::instance().sendVerificationEmail(code, address);
    co_return answer ? EmailVerificationSendResult::sent : EmailVerificationSendResult::failed;
}

QCoro::Task<bool> EmailSenderHelper::checkCode(QString code, QString email)
{
    const QString address = email.trimmed().toLower();
    const std::optional<QString> stored = co_await GetSecureStorageHelper::instance().getEmailVerificationCode();
    auto &last = lastVerificationCode();
    if (!stored || !last || last->email != address || last->wrongTries >= maxWrongTries)
        co_return false;
    const QDateTime now = co_await NetworkTimeHelper::instance().nowUtc();
    if (!lastVerificationCode() || last->sentAt.msecsTo(now) >= codeLifetimeMs)
        co_return false;
    if (!codesEqualConstantTime(stored->trimmed().toUtf8(), code.trimmed().toUtf8())) {
        ++last->wrongTries;
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> EmailSenderHelper::sendWelcomeEmail(std::optional<QString> displayName, QString email)
{
    const QString address = email.trimmed().toLower();
    if (address.isEmpty())
        co_return false;
    if (AppConstant::backendFunctionEndpoint(QStringLiteral("sendWelcomeEmail")).isEmpty()) {
        log(QStringLiteral("Welcome email skipped: sendWelcomeEmail is not configured on this installation."));
        co_return false;
    }
    const auto answer =
        co_await Services::instance().sendWelcomeEmail(address, displayName.value_or(QString()).trimmed());
    co_return answer.has_value();
}

} // namespace orvane
