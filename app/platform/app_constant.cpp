/*
 * Looks up a deployment's settings by name through AppSettings and builds document paths, function
 * endpoints, installer links and upload timeouts from them and from fixed names. The accessors ask
 * AppSettings on each call and keep no copy here. How far a value is cleaned differs: some are
 * returned as set, others are trimmed, base addresses also lose trailing slashes, and numbers
 * outside their range give way to a fallback. The fixed name lists are built once, on first use,
 * and returned by reference.
 */
#include "app/platform/app_constant.h"

#include "app/platform/app_settings.h"

#include <QUrl>

#include <algorithm>
#include <cmath>

namespace orvane {

// Defaults of the hosted project's identifiers are empty: a fresh machine
// has no hosted project and runs on the embedded back end until a
// deployment's settings name one. Only public service hosts carry a value.
QString AppConstant::ga4MeasurementId() { return AppSettings::value(QStringLiteral("ga4MeasurementId")); }
QString AppConstant::ga4WindowsApiSecret() { return AppSettings::value(QStringLiteral("ga4WindowsApiSecret")); }
// Only blanks are trimmed here; a trailing slash in the setting stays, unlike with baseUrlSetting.
QString AppConstant::ga4CollectBaseUrl()
{
    return AppSettings::value(QStringLiteral("ga4CollectBaseUrl"), QStringLiteral("https://www.google-analytics.com"))
        .trimmed();
}
QString AppConstant::termsOfUseUrl() { return AppSettings::value(QStringLiteral("termsOfUseUrl")); }
QString AppConstant::privacyPolicyUrl() { return AppSettings::value(QStringLiteral("privacyPolicyUrl")); }
// Returned as set; installerDownloadUrl trims it before use.
QString AppConstant::storageBucket() { return AppSettings::value(QStringLiteral("storageBucket")); }

// installerDownloadUrl puts this straight after the scheme and adds the path itself, so the value
// must be a bare host without scheme or slash.
QString AppConstant::fileStoreDownloadHost()
{
    return AppSettings::value(QStringLiteral("fileStoreDownloadHost"), QStringLiteral("firebasestorage.googleapis.com"));
}

// While this is blank, appDownloadMacUrl returns an empty string.
QString AppConstant::macInstallerDownloadToken()
{
    return AppSettings::value(QStringLiteral("macInstallerDownloadToken"));
}

QString AppConstant::windowsInstallerDownloadToken()
{
    return AppSettings::value(QStringLiteral("windowsInstallerDownloadToken"));
}

QString AppConstant::selfUpdatePublicKey() { return AppSettings::value(QStringLiteral("selfUpdatePublicKey")); }

QString AppConstant::googleDesktopOAuthClientId()
{
    return AppSettings::value(QStringLiteral("googleDesktopOAuthClientId"));
}

QString AppConstant::googleOAuthClientId() { return AppSettings::value(QStringLiteral("googleOAuthClientId")); }

QString AppConstant::googleOAuthClientSecret()
{
    return AppSettings::value(QStringLiteral("googleOAuthClientSecret"));
}

QString AppConstant::firebaseCliOAuthClientId()
{
    return AppSettings::value(QStringLiteral("firebaseCliOAuthClientId")).trimmed();
}

QString AppConstant::firebaseCliOAuthClientSecret()
{
    return AppSettings::value(QStringLiteral("firebaseCliOAuthClientSecret")).trimmed();
}

namespace {
// A base address without its trailing slashes, so that paths join cleanly.
QString baseUrlSetting(const QString &name, const QString &fallback)
{
    // Blanks go first, or a space after the last slash would hide it from the loop: "base// "
    // becomes "base//" and then "base". The fallback passes through the same steps.
    QString value = AppSettings::value(name, fallback).trimmed();
    while (value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value;
}
} // namespace

QString AppConstant::googleAccountsBaseUrl()
{
    return baseUrlSetting(QStringLiteral("googleAccountsBaseUrl"), QStringLiteral("https://accounts.google.com"));
}

QString AppConstant::googleOAuthTokenBaseUrl()
{
    return baseUrlSetting(QStringLiteral("googleOAuthTokenBaseUrl"), QStringLiteral("https://oauth2.googleapis.com"));
}

QString AppConstant::firebaseRemoteLoginBaseUrl()
{
    return baseUrlSetting(QStringLiteral("firebaseRemoteLoginBaseUrl"), QStringLiteral("https://auth.firebase.tools"));
}

QString AppConstant::firebaseManagementBaseUrl()
{
    return baseUrlSetting(QStringLiteral("firebaseManagementBaseUrl"), QStringLiteral("https://firebase.googleapis.com"));
}

QString AppConstant::cloudResourceManagerBaseUrl()
{
    return baseUrlSetting(QStringLiteral("cloudResourceManagerBaseUrl"),
                          QStringLiteral("https://cloudresourcemanager.googleapis.com"));
}

QString AppConstant::identityToolkitBaseUrl()
{
    return baseUrlSetting(QStringLiteral("identityToolkitBaseUrl"), QStringLiteral("https://identitytoolkit.googleapis.com"));
}

QString AppConstant::identityToolkitAppleProviderId()
{
    return AppSettings::value(QStringLiteral("identityToolkitAppleProviderId"), QStringLiteral("apple.com")).trimmed();
}

QString AppConstant::identityToolkitGoogleProviderId()
{
    return AppSettings::value(QStringLiteral("identityToolkitGoogleProviderId"), QStringLiteral("google.com")).trimmed();
}

// The two suffixes are separate settings, so a deployment can replace one and keep the other.
QStringList AppConstant::firebaseHostingDomainSuffixes()
{
    return {AppSettings::value(QStringLiteral("firebaseAppDomainSuffix"), QStringLiteral("firebaseapp.com")).trimmed(),
            AppSettings::value(QStringLiteral("firebaseWebAppDomainSuffix"), QStringLiteral("web.app")).trimmed()};
}

QString AppConstant::androidDebugKeystoreAlias()
{
    return AppSettings::value(QStringLiteral("androidDebugKeystoreAlias"), QStringLiteral("androiddebugkey"));
}

QString AppConstant::androidDebugKeystorePassword()
{
    return AppSettings::value(QStringLiteral("androidDebugKeystorePassword"), QStringLiteral("android"));
}

QString AppConstant::firebaseConsoleHost()
{
    return AppSettings::value(QStringLiteral("firebaseConsoleHost"), QStringLiteral("console.firebase.google.com"))
        .trimmed();
}

QString AppConstant::googleCloudConsoleHost()
{
    return AppSettings::value(QStringLiteral("googleCloudConsoleHost"), QStringLiteral("console.cloud.google.com"))
        .trimmed();
}

QString AppConstant::firebaseLegacyStorageBucketSuffix()
{
    return AppSettings::value(QStringLiteral("firebaseLegacyStorageBucketSuffix"), QStringLiteral("appspot.com"))
        .trimmed();
}

namespace {
// Splits a setting at its commas and keeps the order of the parts: " a, ,b," gives "a" and "b". A
// setting with nothing but commas and blanks gives an empty list, not the fallback.
QStringList commaSeparatedSetting(const QString &name, const QString &fallback)
{
    QStringList out;
    for (const QString &part : AppSettings::value(name, fallback).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // SkipEmptyParts drops only parts of length zero; a part made of blanks has to be caught
        // here.
        if (!part.trimmed().isEmpty())
            out << part.trimmed();
    }
    return out;
}
} // namespace

QStringList AppConstant::reachabilityResolverAddresses()
{
    return commaSeparatedSetting(QStringLiteral("reachabilityResolverAddresses"),
                                 QStringLiteral("1.1.1.1,8.8.8.8,9.9.9.9"));
}

quint16 AppConstant::reachabilityProbePort()
{
    bool ok = false;
    // Read as a wider number first, so that a value too large for a port is seen and not wrapped:
    // 70000 cut to 16 bits would pass as 4464.
    const uint port = AppSettings::value(QStringLiteral("reachabilityProbePort"), QStringLiteral("443")).toUInt(&ok);
    // "8080" is kept, while "0", "70000" and "abc" all give 443.
    return ok && port > 0 && port < 65536 ? quint16(port) : quint16(443);
}

QStringList AppConstant::networkTimeSources()
{
    return commaSeparatedSetting(QStringLiteral("networkTimeSources"),
                                 QStringLiteral("https://www.google.com/,https://www.cloudflare.com/,https://www.apple.com/"));
}

QString AppConstant::reachabilityProbeHost()
{
    return AppSettings::value(QStringLiteral("reachabilityProbeHost"), QStringLiteral("google.com"));
}

// A function's own setting, "functionEndpoint." plus its name, wins over the common base and is
// returned trimmed but otherwise as set. Otherwise the name is added to functionsBaseUrl: "base/"
// and "beginAiTurn" give "base/beginAiTurn". With neither set the result is empty, so callers must
// test for that before sending a request.
QString AppConstant::backendFunctionEndpoint(const QString &functionName)
{
    const QString own = AppSettings::value(QStringLiteral("functionEndpoint.") + functionName).trimmed();
    if (!own.isEmpty())
        return own;
    QString base = AppSettings::value(QStringLiteral("functionsBaseUrl")).trimmed();
    // Without this return the result would be "/beginAiTurn", which no longer looks like a missing
    // address.
    if (base.isEmpty())
        return QString();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QLatin1Char('/') + functionName;
}

// Each known function gets an entry, even one without an address. Test the value for empty; the
// presence of a key says nothing about whether the function can be reached.
QHash<QString, QString> AppConstant::backendFunctionEndpoints()
{
    QHash<QString, QString> out;
    for (const auto &name : backendFunctionNames())
        out.insert(name, backendFunctionEndpoint(name));
    return out;
}

// Each name is used unchanged both as the end of a setting's name and as the last part of the
// address, so its spelling and case matter. A function left out of this list still resolves
// through backendFunctionEndpoint but is absent from backendFunctionEndpoints.
const QStringList &AppConstant::backendFunctionNames()
{
    static const QStringList names{
        QStringLiteral("beginAiTurn"),
        QStringLiteral("reportAiTurnUsage"),
        QStringLiteral("recoverAiTurns"),
        QStringLiteral("beginWorkspaceSession"),
        QStringLiteral("sendWelcomeEmail"),
        QStringLiteral("sendVerificationEmail"),
        QStringLiteral("applySalesReferralCode"),
        QStringLiteral("deleteProjectRemote"),
        QStringLiteral("setProjectMachine"),
        QStringLiteral("getIntegrationVault"),
        QStringLiteral("putIntegrationVault"),
        QStringLiteral("getSiteHostingStatus"),
        QStringLiteral("createHostingCheckout"),
        QStringLiteral("createStorageBundleCheckout"),
        QStringLiteral("createDomainCheckout"),
        QStringLiteral("searchDomains"),
        QStringLiteral("setSiteDomain"),
        QStringLiteral("linkAccountDomain"),
        QStringLiteral("unlinkAccountDomain"),
        QStringLiteral("unpublishProjectSite"),
        QStringLiteral("transferOwnedDomainOut"),
        QStringLiteral("createDeployStoreCheckout"),
        QStringLiteral("createTokenCheckout"),
        QStringLiteral("cancelSubscriptionRenewal"),
        QStringLiteral("reactivateSubscriptionRenewal"),
        QStringLiteral("syncOrvaneSubscriptions"),
        QStringLiteral("createSupportSubscriptionCheckout"),
        QStringLiteral("getSalesAdminOverview"),
        QStringLiteral("getSalesTeamReps"),
        QStringLiteral("rotateSalesReferralCode"),
        QStringLiteral("listSalesPortfolioMembers"),
        QStringLiteral("searchUsersForSales"),
        QStringLiteral("promoteUserToSales"),
        QStringLiteral("promoteUserToSalesManager"),
        QStringLiteral("setSalesRepCommissionPercent"),
        QStringLiteral("adminSetUserBanned"),
        QStringLiteral("adminSetUserTokenBalance"),
        QStringLiteral("publishAppRelease"),
    };
    return names;
}

QString AppConstant::workspaceGatewayEndpoint()
{
    return AppSettings::value(QStringLiteral("workspaceGatewayEndpoint")).trimmed();
}

qint64 AppConstant::embeddedStartingTokenBalance()
{
    constexpr qint64 fallback = 1000000;
    bool ok = false;
    const qint64 value = AppSettings::value(QStringLiteral("embeddedStartingTokenBalance")).trimmed().toLongLong(&ok);
    // Zero is a valid balance and is kept. A negative number, text, or a number too large for 64
    // bits gives the fallback of 1000000.
    return ok && value >= 0 ? value : fallback;
}

QString AppConstant::hostedSitesDomain()
{
    return AppSettings::value(QStringLiteral("hostedSitesDomain"), QStringLiteral("orvane.site")).trimmed();
}

// The fallback is written out, not derived from hostedSitesDomain: a deployment that changes the
// domain must set this and sitesOriginHost as well.
QString AppConstant::sitesCnameTarget()
{
    return AppSettings::value(QStringLiteral("sitesCnameTarget"), QStringLiteral("edge.orvane.site")).trimmed();
}

QString AppConstant::sitesOriginHost()
{
    return AppSettings::value(QStringLiteral("sitesOriginHost"), QStringLiteral("origin.orvane.site")).trimmed();
}

QString AppConstant::productDomain()
{
    return AppSettings::value(QStringLiteral("productDomain"), QStringLiteral("orvane.app")).trimmed();
}

// Independent of productDomain; changing that setting does not move the checkout page.
QString AppConstant::tokenCheckoutPageOrigin()
{
    return AppSettings::value(QStringLiteral("tokenCheckoutPageOrigin"), QStringLiteral("https://orvane.app")).trimmed();
}

// These strings must match the names the accessors above ask for. The list is kept by hand, so a
// new secret setting has to be added here before isSecretSetting reports it.
const QStringList &AppConstant::secretSettingNames()
{
    static const QStringList names{
        QStringLiteral("ga4WindowsApiSecret"),
        QStringLiteral("macInstallerDownloadToken"),
        QStringLiteral("windowsInstallerDownloadToken"),
        QStringLiteral("googleOAuthClientSecret"),
        QStringLiteral("firebaseCliOAuthClientSecret"),
    };
    return names;
}

// The comparison is exact and case-sensitive, so a name with a prefix or other capitals is not
// recognised.
bool AppConstant::isSecretSetting(const QString &settingName) { return secretSettingNames().contains(settingName); }

// The id is joined in unchecked: an empty one leaves a path ending in a slash, and one that
// contains a slash adds a level.
QString AppConstant::projectDocumentPath(const QString &projectId)
{
    return projectsCollection + QLatin1Char('/') + projectId;
}

QString AppConstant::projectSubcollectionPath(const QString &projectId, const QString &name)
{
    return projectDocumentPath(projectId) + QLatin1Char('/') + name;
}

// Holds the subcollections directly under a project. chatMessagesSubcollection is not among them
// because it lies one level deeper, under a single chat.
const QStringList &AppConstant::knownProjectSubcollectionNames()
{
    static const QStringList names{chatsSubcollection, gitRefsSubcollection, firebaseConfigSubcollection,
                                   editorPresenceSubcollection};
    return names;
}

QString AppConstant::supportMessagesPath(const QString &ticketId)
{
    return supportTicketsPath + QLatin1Char('/') + ticketId + QLatin1Char('/') + supportMessagesSubcollection;
}

// For project "p1" and chat "c1" the path has five parts: projectsCollection, p1,
// chatsSubcollection, c1 and chatMessagesSubcollection.
QString AppConstant::chatMessagesPath(const QString &projectId, const QString &chatId)
{
    return projectSubcollectionPath(projectId, chatsSubcollection) + QLatin1Char('/') + chatId + QLatin1Char('/')
           + chatMessagesSubcollection;
}

QString AppConstant::aiFeedbackPath()
{
    return aiRoot + QLatin1Char('/') + agentSegment + QLatin1Char('/') + feedbackSegment;
}

// Builds the flat name of a field from the map's name and the field with its first letter raised:
// "repCode" becomes map followed by "RepCode". The other letters keep their case.
QString AppConstant::SalesFields::legacyFlatField(const QString &field)
{
    // An empty field stands for the map itself.
    if (field.isEmpty())
        return map;
    return map + field.left(1).toUpper() + field.mid(1);
}

const QStringList &AppConstant::lastRemoteAppVersionKeys()
{
    static const QStringList keys{lastRemoteAppVersionAndroidKey, lastRemoteAppVersionIosKey,
                                  lastRemoteAppVersionWebKey, lastRemoteAppVersionWindowsKey,
                                  lastRemoteAppVersionMacosKey};
    return keys;
}

// Gives the same text as projectDocumentPath, but for stored objects. It has no trailing slash, so
// a caller that compares plain text must add one: the prefix for "p1" is also the start of the one
// for "p10".
QString AppConstant::projectCloudStoragePrefix(const QString &projectId)
{
    return projectsCollection + QLatin1Char('/') + projectId;
}

QStringList AppConstant::projectStoragePrefixes(const QString &projectId)
{
    return {projectCloudStoragePrefix(projectId)};
}

// Builds the download address of one released installer, or returns an empty string while the
// bucket or the token is blank. Callers must therefore be ready to have no link to show.
QString AppConstant::installerDownloadUrl(const QString &objectName, const QString &token)
{
    const QString bucket = storageBucket().trimmed();
    // Without the bucket or the object's token there is no address to offer;
    // remote configuration can still supply one.
    if (bucket.isEmpty() || token.trimmed().isEmpty())
        return QString();
    // With the prefix "a" and the object "b c.exe" the encoded path is "a%2Fb%20c.exe", a single
    // segment after "/o/". A plain slash would split it into two.
    const QString objectPath = releasePublicPrefix + QLatin1Char('/') + objectName;
    // One URI component: every reserved character, slashes included, is
    // percent-encoded.
    const QByteArray encoded = QUrl::toPercentEncoding(objectPath, QByteArrayLiteral("!*'()"));
    // The token is encoded on its own with no exceptions, so an "&" in it becomes "%26" and cannot
    // end the query value early. The host and the bucket go in unencoded.
    return QStringLiteral("https://") + fileStoreDownloadHost() + QStringLiteral("/v0/b/") + bucket
           + QStringLiteral("/o/") + QString::fromLatin1(encoded) + QStringLiteral("?alt=media&token=")
           + QString::fromLatin1(QUrl::toPercentEncoding(token.trimmed()));
}

QString AppConstant::appDownloadWindowsUrl()
{
    return installerDownloadUrl(windowsInstallerObjectName, windowsInstallerDownloadToken());
}

QString AppConstant::appDownloadMacUrl()
{
    return installerDownloadUrl(macInstallerObjectName, macInstallerDownloadToken());
}

// The time allowed for an upload grows with its size between 3 and 15 minutes. 10 MiB works out at
// 57 s and is raised to 180, 100 MiB gets 564 s, and 200 MiB works out at 1127 s and is cut to
// 900.
AppConstant::Ms AppConstant::projectCloudUploadTimeoutForBytes(qint64 byteCount)
{
    constexpr qint64 minSeconds = 180;
    constexpr qint64 maxSeconds = 900;
    // An empty upload, or a negative size, gets the shortest limit.
    if (byteCount < 1)
        return std::chrono::seconds(minSeconds);
    // About 2.2 s per 400 KiB, the slowest upload rate the limit allows for.
    const double seconds = std::ceil(double(byteCount) / 409600.0 * 2.2);
    // The upper limit is applied while the value is still a double, so the number converted is at
    // most 900; the clamp then has only the lower limit left to enforce.
    const qint64 whole = std::clamp<qint64>(qint64(std::min(seconds, double(maxSeconds))), minSeconds, maxSeconds);
    return std::chrono::seconds(whole);
}

QString AppConstant::attachmentLimitText(qint64 limit)
{
    return QStringLiteral("You can attach up to %1 files per message.").arg(limit);
}

namespace {
// One flag for the whole process, off at start and changed only through the setter below. A test
// that turns it on must turn it off again, or later tests in the same process see it on.
bool appConstantVideoKeyframeVision = false;
} // namespace

bool AppConstant::videoKeyframeVisionEnabled() { return appConstantVideoKeyframeVision; }

void AppConstant::setVideoKeyframeVisionEnabledForTest(bool enabled) { appConstantVideoKeyframeVision = enabled; }

} // namespace orvane
