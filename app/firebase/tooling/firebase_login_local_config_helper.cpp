#include "app/firebase/tooling/firebase_login_local_config_helper.h"

#include "app/core/atomic_file.h"
#include "app/core/log.h"
#include "app/core/ordered_json.h"
#include "app/platform/secure_store.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace orvane {

namespace {

const QString kLoginConfigPrefix = QStringLiteral("FirebaseLoginLocalConfigHelper: ");

std::optional<QString> trimmedOrNone(const std::optional<QString> &value)
{
    if (!value || value->trimmed().isEmpty())
        return std::nullopt;
    return value->trimmed();
}

} // namespace

std::optional<QString> FirebaseLoginLocalConfigHelper::_readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

bool FirebaseLoginLocalConfigHelper::_writeIfChanged(const QString &path, const std::optional<QString> &before,
                                                     const QString &after)
{
    if (before && *before == after)
        return false;
    writeFileAtomically(path, after.toUtf8());
    return true;
}

std::optional<QString> FirebaseLoginLocalConfigHelper::plistStringValue(const QString &text, const QString &key)
{
    const QRegularExpression pattern(QStringLiteral("<key>") + QRegularExpression::escape(key) +
                                     QStringLiteral("</key>\\s*<string>([^<]*)</string>"));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? trimmedOrNone(match.captured(1)) : std::nullopt;
}

std::optional<QString> FirebaseLoginLocalConfigHelper::webClientIdFromGoogleServices(const QString &text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const Json root = Json::parse(text.toStdString(), nullptr, false);
    if (!root.is_object() || !jsonMember(root, "client").is_array())
        return std::nullopt;
    for (const Json &client : jsonMember(root, "client")) {
        if (!client.is_object() || !jsonMember(client, "oauth_client").is_array())
            continue;
        for (const Json &entry : jsonMember(client, "oauth_client")) {
            if (!entry.is_object() || !jsonMember(entry, "client_type").is_number() || jsonMember(entry, "client_type") != 3)
                continue;
            const QString id = jsonValueText(jsonMember(entry, "client_id")).trimmed();
            if (!id.isEmpty())
                return id;
        }
    }
    return std::nullopt;
}

FirebaseGoogleClientIds FirebaseLoginLocalConfigHelper::readGoogleClientIds(const QString &projectRoot)
{
    const QString root = QDir::fromNativeSeparators(projectRoot);
    const QString plist = _readFile(root + QStringLiteral("/ios/Runner/GoogleService-Info.plist"))
                              .value_or(_readFile(root + QStringLiteral("/macos/Runner/GoogleService-Info.plist"))
                                            .value_or(QString()));
    const QString services = _readFile(root + QStringLiteral("/android/app/google-services.json")).value_or(QString());
    return FirebaseGoogleClientIds{plistStringValue(plist, QStringLiteral("CLIENT_ID")),
                                   plistStringValue(plist, QStringLiteral("REVERSED_CLIENT_ID")),
                                   webClientIdFromGoogleServices(services)};
}

QString FirebaseLoginLocalConfigHelper::insertBeforeRootDictClose(const QString &text, const QString &fragment)
{
    const qsizetype close = text.lastIndexOf(QStringLiteral("</dict>"));
    if (close < 0)
        return text;
    return QString(text).insert(close, fragment);
}

QString FirebaseLoginLocalConfigHelper::upsertPlistString(const QString &text, const QString &key, const QString &value)
{
    const QString v = value.trimmed();
    if (v.isEmpty())
        return text;
    const QString keyElement = QStringLiteral("<key>") + key + QStringLiteral("</key>");
    const qsizetype at = text.indexOf(keyElement);
    if (at >= 0) {
        // Only a string right behind the key is its value; anything else
        // (<true/>, an array) is left, never the next key's value taken.
        static const QRegularExpression stringValue(QStringLiteral("\\G\\s*<string>[^<]*</string>"));
        const qsizetype end = at + keyElement.size();
        const QRegularExpressionMatch match = stringValue.match(text, end);
        if (!match.hasMatch()) {
            log(kLoginConfigPrefix + key + QStringLiteral(" holds no string value; left as it is"));
            return text;
        }
        return QString(text).replace(match.capturedStart(), match.capturedLength(),
                                     QStringLiteral("\n\t<string>") + v + QStringLiteral("</string>"));
    }
    return insertBeforeRootDictClose(text, QStringLiteral("\t<key>") + key + QStringLiteral("</key>\n\t<string>") + v +
                                               QStringLiteral("</string>\n"));
}

QString FirebaseLoginLocalConfigHelper::ensureGoogleUrlScheme(const QString &text, const QString &scheme)
{
    const QString s = scheme.trimmed();
    if (s.isEmpty() || text.contains(s))
        return text;
    const QString entry = QStringLiteral("\t\t<dict>\n\t\t\t<key>CFBundleTypeRole</key>\n\t\t\t<string>Editor</string>\n"
                                         "\t\t\t<key>CFBundleURLSchemes</key>\n\t\t\t<array>\n\t\t\t\t<string>") +
                          s + QStringLiteral("</string>\n\t\t\t</array>\n\t\t</dict>\n");
    const qsizetype types = text.indexOf(QStringLiteral("<key>CFBundleURLTypes</key>"));
    const qsizetype array = types < 0 ? -1 : text.indexOf(QStringLiteral("<array>"), types);
    if (array >= 0)
        return QString(text).insert(array + 7, QLatin1Char('\n') + entry);
    return insertBeforeRootDictClose(text, QStringLiteral("\t<key>CFBundleURLTypes</key>\n\t<array>\n") + entry +
                                               QStringLiteral("\t</array>\n"));
}

QString FirebaseLoginLocalConfigHelper::patchInfoPlist(const QString &text, const std::optional<QString> &iosClientId,
                                                       const std::optional<QString> &reversedClientId,
                                                       const std::optional<QString> &webClientId)
{
    QString patched = text;
    if (const std::optional<QString> reversed = trimmedOrNone(reversedClientId))
        patched = ensureGoogleUrlScheme(patched, *reversed);
    if (const std::optional<QString> ios = trimmedOrNone(iosClientId))
        patched = upsertPlistString(patched, QStringLiteral("GIDClientID"), *ios);
    if (const std::optional<QString> web = trimmedOrNone(webClientId))
        patched = upsertPlistString(patched, QStringLiteral("GIDServerClientID"), *web);
    return patched;
}

QString FirebaseLoginLocalConfigHelper::ensureKeychainAccessGroups(const QString &text)
{
    const QString signInGroup = QStringLiteral("$(AppIdentifierPrefix)com.google.GIDSignIn");
    if (!text.contains(QLatin1String("keychain-access-groups")))
        return insertBeforeRootDictClose(text, QStringLiteral("\t<key>keychain-access-groups</key>\n\t<array>\n"
                                                              "\t\t<string>$(AppIdentifierPrefix)$(CFBundleIdentifier)</string>\n"
                                                              "\t\t<string>") +
                                                   signInGroup + QStringLiteral("</string>\n\t</array>\n"));
    if (text.contains(QLatin1String("com.google.GIDSignIn")))
        return text;
    const qsizetype key = text.indexOf(QStringLiteral("<key>keychain-access-groups</key>"));
    const qsizetype array = key < 0 ? -1 : text.indexOf(QStringLiteral("<array>"), key);
    if (array < 0)
        return text;
    return QString(text).insert(array + 7, QStringLiteral("\n\t\t<string>") + signInGroup + QStringLiteral("</string>"));
}

QString FirebaseLoginLocalConfigHelper::ensureAppleSignInEntitlement(const QString &text)
{
    if (text.contains(QLatin1String("com.apple.developer.applesignin")))
        return text;
    return insertBeforeRootDictClose(text, QStringLiteral("\t<key>com.apple.developer.applesignin</key>\n\t<array>\n"
                                                          "\t\t<string>Default</string>\n\t</array>\n"));
}

QString FirebaseLoginLocalConfigHelper::ensureIosCodeSignEntitlements(const QString &text)
{
    const QString setting = QStringLiteral("CODE_SIGN_ENTITLEMENTS = Runner/Runner.entitlements;");
    if (text.contains(setting))
        return text;
    static const QRegularExpression bundleId(QStringLiteral("PRODUCT_BUNDLE_IDENTIFIER = ([^;]*);"));
    QString out;
    qsizetype last = 0;
    QRegularExpressionMatchIterator it = bundleId.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.captured(1).contains(QLatin1String("RunnerTests")))
            continue;
        // A configuration that names entitlements of its own keeps them.
        const qsizetype blockStart = text.lastIndexOf(QStringLiteral("buildSettings = {"), match.capturedStart());
        qsizetype blockEnd = text.indexOf(QStringLiteral("};"), match.capturedEnd());
        if (blockEnd < 0)
            blockEnd = text.size();
        const qsizetype from = blockStart < 0 ? 0 : blockStart;
        if (QStringView(text).mid(from, blockEnd - from).contains(QLatin1String("CODE_SIGN_ENTITLEMENTS")))
            continue;
        out += QStringView(text).mid(last, match.capturedEnd() - last);
        out += QStringLiteral("\n\t\t\t\t") + setting;
        last = match.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

QString FirebaseLoginLocalConfigHelper::_dartNullableString(const std::optional<QString> &value)
{
    const std::optional<QString> v = trimmedOrNone(value);
    if (!v)
        return QStringLiteral("null");
    QString escaped;
    for (const QChar c : *v) {
        // "$" too: Dart reads it as interpolation in a single-quoted string.
        if (c == QLatin1Char('\\') || c == QLatin1Char('\'') || c == QLatin1Char('$'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString FirebaseLoginLocalConfigHelper::googleOauthClientIdDart(const std::optional<QString> &webClientId,
                                                                const std::optional<QString> &clientSecret)
{
    return QStringLiteral("/// Filled by Orvane when Firebase login is configured. Do not edit by hand.\n") +
           QStringLiteral("const String? kGoogleOAuthWebClientId = ") + _dartNullableString(webClientId) +
           QStringLiteral(";\n") + QStringLiteral("const String? kGoogleOAuthWebClientSecret = ") +
           _dartNullableString(clientSecret) + QStringLiteral(";\n") +
           QStringLiteral("const int kGoogleOAuthDesktopLoopbackPort = ") + QString::number(kDesktopLoopbackPort) +
           QStringLiteral(";\n");
}

std::optional<QString> FirebaseLoginLocalConfigHelper::parseDartStringConstant(const QString &text)
{
    static const QRegularExpression constant(
        QStringLiteral("const String\\? kGoogleOAuthWebClientSecret = (null|'((?:\\\\.|[^'\\\\])*)');"));
    const QRegularExpressionMatch match = constant.match(text);
    if (!match.hasMatch() || match.captured(1) == QLatin1String("null"))
        return std::nullopt;
    const QString quoted = match.captured(2);
    QString value;
    for (qsizetype i = 0; i < quoted.size(); ++i) {
        if (quoted.at(i) == QLatin1Char('\\') && i + 1 < quoted.size())
            ++i;
        value += quoted.at(i);
    }
    return trimmedOrNone(value);
}

QString FirebaseLoginLocalConfigHelper::emptyEntitlements()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                          "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                          "<plist version=\"1.0\">\n"
                          "<dict>\n"
                          "</dict>\n"
                          "</plist>\n");
}

bool FirebaseLoginLocalConfigHelper::_ensureMacosReleaseLoginEntitlements(const QString &root)
{
    const QString path = root + QStringLiteral("/macos/Runner/Release.entitlements");
    const std::optional<QString> text = _readFile(path);
    if (!text)
        return false;
    return _writeIfChanged(path, text, ensureAppleSignInEntitlement(ensureKeychainAccessGroups(*text)));
}

bool FirebaseLoginLocalConfigHelper::_ensureIosAppleEntitlements(const QString &root)
{
    const QString path = root + QStringLiteral("/ios/Runner/Runner.entitlements");
    const std::optional<QString> existing = _readFile(path);
    bool wrote = _writeIfChanged(path, existing, ensureAppleSignInEntitlement(existing.value_or(emptyEntitlements())));
    const QString pbxprojPath = root + QStringLiteral("/ios/Runner.xcodeproj/project.pbxproj");
    if (const std::optional<QString> pbxproj = _readFile(pbxprojPath))
        wrote = _writeIfChanged(pbxprojPath, pbxproj, ensureIosCodeSignEntitlements(*pbxproj)) || wrote;
    return wrote;
}

QString FirebaseLoginLocalConfigHelper::clientSecretStoreKey(const QString &firebaseProjectId)
{
    return QStringLiteral("firebase_google_oauth_client_secret.") + firebaseProjectId.trimmed();
}

QCoro::Task<std::optional<QString>> FirebaseLoginLocalConfigHelper::storedClientSecret(QString firebaseProjectId)
{
    if (firebaseProjectId.trimmed().isEmpty())
        co_return std::nullopt;
    const std::shared_ptr<SecureStore> store = SecureStore::shared();
    QCoro::Task<std::optional<QString>> reading = store->read(clientSecretStoreKey(firebaseProjectId));
    const std::optional<QString> secret = co_await std::move(reading);
    co_return trimmedOrNone(secret);
}

QCoro::Task<FirebaseLoginLocalConfigResult> FirebaseLoginLocalConfigHelper::apply(QString projectRoot,
                                                                                   std::optional<QString> webClientId,
                                                                                   std::optional<QString> clientSecret,
                                                                                   QString firebaseProjectId)
{
    const QString root = QDir::fromNativeSeparators(projectRoot).trimmed();
    if (root.isEmpty())
        co_return FirebaseLoginLocalConfigResult{};
    const FirebaseGoogleClientIds ids = readGoogleClientIds(root);
    const std::optional<QString> web = trimmedOrNone(webClientId) ? trimmedOrNone(webClientId) : ids.webClientId;
    if (ids.iosClientId || ids.reversedClientId) {
        for (const QString &relative : {QStringLiteral("/ios/Runner/Info.plist"), QStringLiteral("/macos/Runner/Info.plist")}) {
            const std::optional<QString> plist = _readFile(root + relative);
            if (plist)
                _writeIfChanged(root + relative, plist, patchInfoPlist(*plist, ids.iosClientId, ids.reversedClientId, web));
        }
    }
    _ensureMacosReleaseLoginEntitlements(root);
    _ensureIosAppleEntitlements(root);

    const QString sourcePath = root + QLatin1Char('/') + clientIdSourcePath;
    const std::optional<QString> oldSource = _readFile(sourcePath);
    // The secret goes to the secret store: given now, else one an older
    // version wrote into the source file (moved out of it below).
    std::optional<QString> secret = trimmedOrNone(clientSecret);
    if (!secret)
        secret = parseDartStringConstant(oldSource.value_or(QString()));
    const QString projectId = firebaseProjectId.trimmed();
    if (secret && !projectId.isEmpty()) {
        QCoro::Task<std::optional<QString>> reading = storedClientSecret(projectId);
        const std::optional<QString> stored = co_await std::move(reading);
        if (stored != secret) {
            const std::shared_ptr<SecureStore> store = SecureStore::shared();
            QCoro::Task<void> writing = store->write(clientSecretStoreKey(projectId), *secret);
            co_await std::move(writing);
        }
    } else if (secret) {
        log(kLoginConfigPrefix + QStringLiteral("no Firebase project id; the client secret is not kept"));
    }
    const QString content = googleOauthClientIdDart(web, std::nullopt);
    if (oldSource.value_or(QString()).trimmed() != content.trimmed())
        writeFileAtomically(sourcePath, content.toUtf8());
    co_return FirebaseLoginLocalConfigResult{ids.reversedClientId, ids.iosClientId, web};
}

} // namespace orvane
