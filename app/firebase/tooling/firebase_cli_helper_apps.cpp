// The app group of FirebaseCliHelper: the apps of one platform of a Firebase
// project, and the existing app whose name best matches the user's project.
#include "app/firebase/tooling/firebase_cli_helper.h"

#include <QRegularExpression>

namespace orvane {

QCoro::Task<QList<FirebaseAppSummary>> FirebaseCliHelper::listApps(QString platform, QString firebaseProjectId)
{
    const QStringList arguments{QStringLiteral("apps:list"), platform.toUpper(), QStringLiteral("--project"),
                                firebaseProjectId, QStringLiteral("--json")};
    QCoro::Task<FirebaseCliResult> running = runFirebase(arguments);
    const FirebaseCliResult result = co_await std::move(running);
    QList<FirebaseAppSummary> apps;
    if (result.exitCode != 0)
        co_return apps;
    const std::optional<Json> decoded = _decodeJsonMap(result.stdoutText);
    if (!decoded)
        co_return apps;
    const Json &entries = jsonMember(*decoded, "result");
    if (!entries.is_array())
        co_return apps;
    for (const Json &entry : entries) {
        if (!entry.is_object())
            continue;
        const QString appId = jsonValueText(jsonMember(entry, "appId")).trimmed();
        if (appId.isEmpty())
            continue;
        const Json &name = jsonMember(entry, "displayName");
        const QString displayName = (name.is_null() ? appId : jsonValueText(name)).trimmed();
        apps.append(FirebaseAppSummary::make(appId, displayName));
    }
    co_return apps;
}

QString FirebaseCliHelper::_normalizeAppMatchLabel(const QString &text)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.toLower().replace(others, QStringLiteral(" ")).trimmed().replace(blanks, QStringLiteral(" "));
}

std::optional<QString> FirebaseCliHelper::pickBestFirebaseAppId(const QList<FirebaseAppSummary> &apps,
                                                                const QString &platformWord,
                                                                const QStringList &labels)
{
    if (apps.isEmpty())
        return std::nullopt;
    QStringList normalized;
    for (const QString &label : labels) {
        const QString n = _normalizeAppMatchLabel(label);
        if (!n.isEmpty() && !normalized.contains(n))
            normalized.append(n);
    }
    const QString platform = platformWord.toLower();
    int bestScore = -1;
    std::optional<QString> best;
    for (const FirebaseAppSummary &app : apps) {
        const QString name = _normalizeAppMatchLabel(app.displayName);
        int score = 0;
        for (const QString &label : normalized) {
            if (name.contains(label))
                score += 10;
        }
        if (name.contains(platform))
            score += 4;
        if (platform == QLatin1String("web") && name.contains(QLatin1String("windows")))
            score -= 2;
        if (score > bestScore) {
            bestScore = score;
            best = app.appId;
        }
    }
    return best;
}

QCoro::Task<std::optional<QString>> FirebaseCliHelper::pickExistingWebAppId(QString firebaseProjectId, QStringList labels)
{
    QCoro::Task<QList<FirebaseAppSummary>> listing = listApps(QStringLiteral("WEB"), firebaseProjectId);
    const QList<FirebaseAppSummary> apps = co_await std::move(listing);
    co_return pickBestFirebaseAppId(apps, QStringLiteral("web"), labels);
}

QCoro::Task<std::optional<QString>> FirebaseCliHelper::pickExistingWindowsAppId(QString firebaseProjectId,
                                                                                QStringList labels)
{
    QCoro::Task<QList<FirebaseAppSummary>> listing = listApps(QStringLiteral("WINDOWS"), firebaseProjectId);
    const QList<FirebaseAppSummary> windowsApps = co_await std::move(listing);
    const std::optional<QString> windows = pickBestFirebaseAppId(windowsApps, QStringLiteral("windows"), labels);
    if (windows)
        co_return windows;
    // A Windows build can run on a web app's configuration.
    QCoro::Task<QList<FirebaseAppSummary>> webListing = listApps(QStringLiteral("WEB"), firebaseProjectId);
    const QList<FirebaseAppSummary> webApps = co_await std::move(webListing);
    co_return pickBestFirebaseAppId(webApps, QStringLiteral("windows"), labels);
}

} // namespace orvane
