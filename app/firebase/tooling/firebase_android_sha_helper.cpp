#include "app/firebase/tooling/firebase_android_sha_helper.h"

#include "app/core/errors.h"
#include "app/core/http_client.h"
#include "app/core/log.h"
#include "app/core/ordered_json.h"
#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/platform/app_constant.h"
#include "app/platform/safe_process_helper.h"
#include "app/toolchain/orvane_shell_environment_helper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace orvane {

namespace {

const QString kShaPrefix = QStringLiteral("FirebaseAndroidShaHelper: ");

Json decodeGoogleServices(const QString &text) { return Json::parse(text.toStdString(), nullptr, false); }

} // namespace

QString FirebaseAndroidShaHelper::normalizeShaHash(const QString &text)
{
    return QString(text).remove(QLatin1Char(':')).remove(QLatin1Char(' ')).trimmed().toUpper();
}

QList<FirebaseAndroidShaCert> FirebaseAndroidShaHelper::parseKeytoolFingerprints(const QString &output)
{
    static const QRegularExpression sha1(QStringLiteral("SHA-?1:\\s*([0-9A-Fa-f:]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression sha256(QStringLiteral("SHA-?256:\\s*([0-9A-Fa-f:]+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QList<FirebaseAndroidShaCert> certs;
    const struct {
        const QRegularExpression &pattern;
        const char *type;
    } kinds[] = {{sha1, "SHA_1"}, {sha256, "SHA_256"}};
    for (const auto &kind : kinds) {
        const QRegularExpressionMatch match = kind.pattern.match(output);
        const QString hash = match.hasMatch() ? normalizeShaHash(match.captured(1)) : QString();
        if (!hash.isEmpty())
            certs.append(FirebaseAndroidShaCert{hash, QString::fromLatin1(kind.type)});
    }
    return certs;
}

QSet<QString> FirebaseAndroidShaHelper::certificateHashesFromGoogleServices(const QString &text)
{
    QSet<QString> hashes;
    const Json root = decodeGoogleServices(text);
    if (!root.is_object())
        return hashes;
    const Json &clients = jsonMember(root, "client");
    if (!clients.is_array())
        return hashes;
    for (const Json &client : clients) {
        if (!client.is_object())
            continue;
        const Json &oauth = jsonMember(client, "oauth_client");
        if (!oauth.is_array())
            continue;
        for (const Json &entry : oauth) {
            const Json &info = entry.is_object() ? jsonMember(entry, "android_info") : entry;
            if (!entry.is_object() || !info.is_object())
                continue;
            const QString hash = normalizeShaHash(jsonValueText(jsonMember(info, "certificate_hash")));
            if (!hash.isEmpty())
                hashes.insert(hash);
        }
    }
    return hashes;
}

std::optional<QString> FirebaseAndroidShaHelper::androidAppIdFromGoogleServices(const QString &text)
{
    const Json root = decodeGoogleServices(text);
    if (!root.is_object())
        return std::nullopt;
    const Json &clients = jsonMember(root, "client");
    if (!clients.is_array() || clients.empty() || !clients.front().is_object())
        return std::nullopt;
    const Json &info = jsonMember(clients.front(), "client_info");
    if (!info.is_object())
        return std::nullopt;
    const QString id = jsonValueText(jsonMember(info, "mobilesdk_app_id")).trimmed();
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

QString FirebaseAndroidShaHelper::shaUploadPath(const QString &androidAppId, const QString &firebaseProjectId)
{
    return QStringLiteral("projects/") + firebaseProjectId + QStringLiteral("/androidApps/") +
           QString::fromLatin1(QUrl::toPercentEncoding(androidAppId)) + QStringLiteral("/sha");
}

QCoro::Task<std::optional<QString>> FirebaseAndroidShaHelper::_keytoolExecutable()
{
    const QString javaHome = qEnvironmentVariable("JAVA_HOME").trimmed();
    if (!javaHome.isEmpty()) {
        const QString bundled = javaHome + QStringLiteral("/bin/keytool");
        if (QFileInfo(bundled).isFile())
            co_return bundled;
    }
    try {
        QCoro::Task<std::optional<QString>> lookup = OrvaneShellEnvironmentHelper::lookupOnPath(QStringLiteral("keytool"));
        const std::optional<QString> found = co_await std::move(lookup);
        co_return found;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<QList<FirebaseAndroidShaCert>> FirebaseAndroidShaHelper::readDebugKeystoreFingerprints(QString projectRoot)
{
    QStringList keystores{QDir::fromNativeSeparators(projectRoot) + QStringLiteral("/android/app/debug.keystore")};
    if (const std::optional<QString> home = OrvaneShellEnvironmentHelper::realUserHome())
        keystores.append(*home + QStringLiteral("/.android/debug.keystore"));
    QCoro::Task<std::optional<QString>> finding = _keytoolExecutable();
    const std::optional<QString> keytool = co_await std::move(finding);
    if (!keytool)
        co_return QList<FirebaseAndroidShaCert>{};
    const QString alias = AppConstant::androidDebugKeystoreAlias();
    const QString password = AppConstant::androidDebugKeystorePassword();
    for (const QString &keystore : keystores) {
        if (!QFileInfo(keystore).isFile())
            continue;
        try {
            const QStringList arguments{QStringLiteral("-list"), QStringLiteral("-v"), QStringLiteral("-keystore"), keystore,
                                        QStringLiteral("-alias"), alias, QStringLiteral("-storepass"), password,
                                        QStringLiteral("-keypass"), password};
            QCoro::Task<ProcessResult> running =
                SafeProcessHelper::runWithTimeout(*keytool, arguments, kKeytoolTimeoutMs);
            const ProcessResult result = co_await std::move(running);
            const QList<FirebaseAndroidShaCert> certs =
                parseKeytoolFingerprints(result.stdoutText + QLatin1Char('\n') + result.stderrText);
            if (!certs.isEmpty())
                co_return certs;
        } catch (...) {
            log(kShaPrefix + QStringLiteral("keytool failed — ") + errorText(std::current_exception()));
        }
    }
    co_return QList<FirebaseAndroidShaCert>{};
}

QCoro::Task<bool> FirebaseAndroidShaHelper::_upload(QString token, QString androidAppId, QString firebaseProjectId,
                                                    FirebaseAndroidShaCert cert)
{
    try {
        HttpRequest request;
        request.method = "POST";
        request.url = QUrl(AppConstant::firebaseManagementBaseUrl() + QStringLiteral("/v1beta1/") +
                           shaUploadPath(androidAppId, firebaseProjectId));
        request.header("Authorization", "Bearer " + token.toUtf8())
            .header("Content-Type", "application/json")
            .header("X-Goog-User-Project", firebaseProjectId.toUtf8());
        Json body = Json::object();
        body["shaHash"] = cert.hash.toStdString();
        body["certType"] = cert.certType.toStdString();
        request.body = QByteArray::fromStdString(body.dump());
        request.timeoutMs = kUploadTimeoutMs;
        QCoro::Task<HttpResponse> sending = HttpClient::send(request);
        const HttpResponse response = co_await std::move(sending);
        if (response.isSuccess())
            co_return true;
        // 409: registered by someone else meanwhile; nothing to say.
        if (response.status != 409)
            log(kShaPrefix + QStringLiteral("SHA POST failed (") + QString::number(response.status) + QStringLiteral(") ") +
                QString::fromUtf8(response.body));
    } catch (...) {
        log(kShaPrefix + QStringLiteral("SHA POST error — ") + errorText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<bool> FirebaseAndroidShaHelper::ensureDebugShaRegistered(QString firebaseProjectId, QString projectRoot)
{
    try {
        const QString projectId = firebaseProjectId.trimmed();
        if (projectId.isEmpty())
            co_return false;
        const QString path = QDir::fromNativeSeparators(projectRoot) + QStringLiteral("/android/app/google-services.json");
        if (!QFileInfo::exists(path))
            co_return false;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            log(kShaPrefix + QStringLiteral("cannot read google-services.json — ") + file.errorString());
            co_return false;
        }
        const QString text = QString::fromUtf8(file.readAll());
        const std::optional<QString> appId = androidAppIdFromGoogleServices(text);
        if (!appId) {
            log(kShaPrefix + QStringLiteral("no Android app id in google-services.json"));
            co_return false;
        }
        const QSet<QString> registered = certificateHashesFromGoogleServices(text);
        QCoro::Task<QList<FirebaseAndroidShaCert>> reading = readDebugKeystoreFingerprints(projectRoot);
        const QList<FirebaseAndroidShaCert> certs = co_await std::move(reading);
        if (certs.isEmpty()) {
            log(kShaPrefix + QStringLiteral("no debug keystore SHA (keytool missing?)"));
            co_return false;
        }
        QCoro::Task<std::optional<QString>> tokenTask = FirebaseCliHelper::accessToken();
        const std::optional<QString> token = co_await std::move(tokenTask);
        if (!token || token->trimmed().isEmpty()) {
            log(kShaPrefix + QStringLiteral("skip SHA — Firebase sign-in required."));
            co_return false;
        }
        bool added = false;
        for (const FirebaseAndroidShaCert &cert : certs) {
            if (registered.contains(cert.hash))
                continue;
            QCoro::Task<bool> uploading = _upload(*token, *appId, projectId, cert);
            const bool uploaded = co_await std::move(uploading);
            added = added || uploaded;
        }
        co_return added;
    } catch (...) {
        log(kShaPrefix + QStringLiteral("ensureDebugShaRegistered: ") + errorText(std::current_exception()));
        co_return false;
    }
}

} // namespace orvane
