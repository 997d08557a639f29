#include "app/firebase/tooling/firebase_cli_helper.h"

#include "app/platform/safe_process_helper.h"

#include <QRegularExpression>

namespace orvane {

std::optional<QString> FirebaseCliHelper::_emailFromLoginList(const QString &output)
{
    static const QRegularExpression loggedIn(QStringLiteral("Logged in as\\s+(\\S+)"));
    const QRegularExpressionMatch match = loggedIn.match(output);
    if (!match.hasMatch())
        return std::nullopt;
    QString email = match.captured(1).trimmed();
    while (!email.isEmpty() && (email.endsWith(QLatin1Char('.')) || email.endsWith(QLatin1Char(','))))
        email.chop(1);
    if (email.isEmpty())
        return std::nullopt;
    return email;
}

QCoro::Task<std::optional<QString>> FirebaseCliHelper::loggedInAccountEmail()
{
    try {
        QCoro::Task<ProcessResult> listing =
            SafeProcessHelper::runWithTimeout(QStringLiteral("firebase"), {QStringLiteral("login:list")},
                                              kLoginListTimeoutMs);
        const ProcessResult result = co_await std::move(listing);
        if (result.exitCode != 0)
            co_return std::nullopt;
        const std::optional<QString> email = _emailFromLoginList(result.stdoutText + QLatin1Char('\n') + result.stderrText);
        co_return email;
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace orvane
