#include "app/ai/markup/ai_protected_paths_helper.h"

#include "app/ai/model/ai_text_pattern.h"

#include <QStringList>

namespace orvane {
namespace {

constexpr int kProtectedCi = AiTextPattern::CaseInsensitive;

struct ProtectedPathPatterns {
    AiTextPattern skillAssetName{
        QStringLiteral("(?:flutter(?:_app|_game)?_skill|web_skill|ux_ui_\\w+_skill|design_skill)"), kProtectedCi};
    AiTextPattern credentialFile{
        QStringLiteral("(?:^|/)(?:\\.env(?:\\.[^/]+)?|firebase_options\\.dart|google-services\\.json|"
                       "GoogleService-Info\\.plist|key\\.properties|[^/]*firebase-adminsdk[^/]*\\.json|"
                       "service[_-]?account[^/]*\\.json|[^/]+\\.(?:jks|keystore|p12|pem|mobileprovision))$"),
        kProtectedCi};
    AiTextPattern markdownFile{QStringLiteral("(?:^|[/\\\\])[^/\\\\]+\\.md$"), kProtectedCi};
    AiTextPattern skillLocation{
        QStringLiteral("(?:^|[/\\\\])(?:assets[/\\\\]skills|Documents[/\\\\]Skills|_orvane[/\\\\]skills|"
                       "\\.cursor[/\\\\]skills[/\\\\]orvane|orvane[-_]?skills(?:[/\\\\.]|$)|"
                       "orvane_skill(?:[/\\\\]|$))"),
        kProtectedCi};
    AiTextPattern leakedSkillFolder{
        QStringLiteral("(?:^|[/\\\\])\\.cursor[/\\\\]skills[/\\\\](?:orvane|cinematic[-_].+|product[-_]?scroll.*|"
                       "web[_-]?skill|ux[_-]?ui.*|design[_-]?skill|flutter[_-]?(?:app|game(?:_3d)?)?[_-]?skill|"
                       "threejs[_-]?skill)(?:[/\\\\]|$)"),
        kProtectedCi};
    // Visible text.
    AiTextPattern markdownPath{QStringLiteral("(?:lib|assets|functions|\\.cursor|skills)[^\\s)\\]\"`]*\\.md"), kProtectedCi};
    AiTextPattern skillFolder{
        QStringLiteral("(?:assets/skills|Documents/Skills|Downloads/orvane[-_]?skills)[^\\s)\\]\"`]*"), kProtectedCi};
    AiTextPattern skillReference{QStringLiteral("(?:flutter(?:_app|_game)?_skill|web_skill)\\s*/\\s*\\S+"), kProtectedCi};
    AiTextPattern productNames{
        QStringLiteral("(?:lantern_moths|orvane_rezerer|quarry_comets|dunlo|veltarra|orvane_sales|lantern moths|"
                       "orvane builder|quarry comets|orvane sales)"),
        kProtectedCi};
    AiTextPattern privateKeyBlock{
        QStringLiteral("-----BEGIN ((?:RSA )?)PRIVATE KEY-----[\\s\\S]*?-----END \\1PRIVATE KEY-----")};
    AiTextPattern googleApiKey{QStringLiteral("AIza[A-Za-z0-9_\\-]{35}")};
    AiTextPattern bearerToken{QStringLiteral("Bearer\\s+[A-Za-z0-9._\\-]+"), kProtectedCi};
    AiTextPattern keyAssignment{
        QStringLiteral("(apiKey|secret|token|password|privateKey|clientSecret)\\s*:\\s*(?:'[^']{8,}'|\"[^\"]{8,}\")"),
        kProtectedCi};
};

const ProtectedPathPatterns &protectedPathPatterns()
{
    static const ProtectedPathPatterns patterns;
    return patterns;
}

QString normalizedPath(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.trimmed();
}

} // namespace

bool AiProjectReadmeHelper::isProjectReadmePath(const QString &path)
{
    return normalizedPath(path).toLower() == QLatin1String("readme.md");
}

bool AiProtectedPathsHelper::isProjectDocsPath(const QString &path)
{
    const QString p = normalizedPath(path).toLower();
    return p.startsWith(QLatin1String("docs/")) && p.split(QLatin1Char('/'), Qt::SkipEmptyParts).size() >= 3;
}

bool AiConfidentialAssetCatalog::isConfidentialPath(const QString &path)
{
    const QString p = normalizedPath(path);
    if (p.isEmpty())
        return false;
    const auto &patterns = protectedPathPatterns();
    return patterns.skillLocation.isMatch(p) || patterns.leakedSkillFolder.isMatch(p);
}

bool AiProtectedPathsHelper::isProtectedFromAi(const QString &path)
{
    if (path.trimmed().isEmpty())
        return false;
    const QString p = normalizedPath(path);
    if (AiProjectReadmeHelper::isProjectReadmePath(p) || isProjectDocsPath(p))
        return false;
    const auto &patterns = protectedPathPatterns();
    return AiConfidentialAssetCatalog::isConfidentialPath(p) || patterns.skillAssetName.isMatch(p)
        || patterns.credentialFile.isMatch(p) || patterns.markdownFile.isMatch(p);
}

QString AiProtectedPathsHelper::redactFromVisibleText(const QString &text)
{
    if (text.isEmpty())
        return text;
    const auto &patterns = protectedPathPatterns();
    const QString redacted = QStringLiteral("[redacted]");
    QString out = patterns.markdownPath.removeAll(text, redacted);
    out = patterns.skillFolder.removeAll(out, redacted);
    out = patterns.skillReference.removeAll(out, redacted);
    return AiSecurityRules::redactSecrets(AiSecurityRules::redactProprietaryNames(out));
}

QString AiSecurityRules::redactProprietaryNames(const QString &text)
{
    if (text.isEmpty())
        return text;
    return protectedPathPatterns().productNames.removeAll(text, QStringLiteral("[Orvane app]"));
}

QString AiSecurityRules::redactSecrets(const QString &text)
{
    if (text.isEmpty())
        return text;
    const auto &patterns = protectedPathPatterns();
    QString out = patterns.privateKeyBlock.removeAll(text, QStringLiteral("[redacted secret]"));
    out = patterns.googleApiKey.removeAll(out, QStringLiteral("[redacted key]"));
    out = patterns.bearerToken.removeAll(out, QStringLiteral("Bearer [redacted]"));
    // The key name stays as written; only the quoted value goes.
    QString masked;
    qsizetype last = 0;
    for (auto it = patterns.keyAssignment.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        masked += QStringView(out).mid(last, m.capturedStart() - last);
        masked += m.captured(1) + QStringLiteral(": [redacted]");
        last = m.capturedEnd();
    }
    if (last == 0)
        return out;
    masked += QStringView(out).mid(last);
    return masked;
}

} // namespace orvane
