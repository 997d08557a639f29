/*
 * Judges which project paths are closed to the assistant and masks such paths in text shown to the
 * user. isProtectedFromAi() is the combined rule: it exempts the project readme and nested docs,
 * then refuses skill material, credential files and remaining Markdown. filterFileMap() applies
 * that rule to a list of files. Cheap text tests run ahead of the regular expressions, so ordinary
 * source paths seldom reach them. Redaction uses its own patterns and then hands over to the
 * shared security rules.
 */
#include "app/ai/markup/ai_protected_paths_helper.h"

#include "app/ai/markup/ai_confidential_asset_catalog.h"
#include "app/ai/markup/ai_security_rules.h"
#include "app/ai/model/ai_text_find.h"
#include "app/ai/model/ai_text_pattern.h"

namespace orvane {

namespace {

QString protectedNormalized(const QString &path)
{
    // Letter case is kept here; the patterns ignore it, and the readme and docs tests lower it
    // themselves.
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.trimmed();
}

const AiTextPattern &protectedSkillAssetNamePattern()
{
    // Not anchored, so the name may occur anywhere in the path. Each alternative contains "skill",
    // which the quick test in isSkillMaterialOrCredential() relies on.
    static const AiTextPattern pattern(
        QStringLiteral("(?:flutter(?:_app|_game)?_skill|web_skill|ux_ui_\\w+_skill|design_skill)"),
        AiTextPattern::CaseInsensitive);
    return pattern;
}

const AiTextPattern &protectedCredentialPattern()
{
    // Anchored to a whole last segment: "config/.env.local" and "service-account-prod.json" match,
    // while "package.json" does not.
    static const AiTextPattern pattern(
        QStringLiteral("(?:^|/)(?:\\.env(?:\\.[^/]+)?|firebase_options\\.dart|google-services\\.json|"
                       "GoogleService-Info\\.plist|key\\.properties|[^/]*firebase-adminsdk[^/]*\\.json|"
                       "service[_-]?account[^/]*\\.json|[^/]+\\.(?:jks|keystore|p12|pem|mobileprovision))$"),
        AiTextPattern::CaseInsensitive);
    return pattern;
}

// Whether the last segment can be one the credential pattern names: it
// starts ".env" or ends in one of the names' extensions. None of the
// pattern's names holds a "/", so it matches the last segment or nothing.
bool mayBeCredentialName(const QString &normalized)
{
    // With no slash, lastIndexOf() gives -1 and the slice starts at 0, taking the whole string.
    // The view points into the argument and copies nothing.
    const QStringView name = QStringView(normalized).sliced(normalized.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.startsWith(QLatin1String(".env"), Qt::CaseInsensitive))
        return true;
    // Most paths a reply names are sources; the pattern names one of them.
    if (name.endsWith(QLatin1String(".dart"), Qt::CaseInsensitive))
        return name.compare(QLatin1String("firebase_options.dart"), Qt::CaseInsensitive) == 0;
    // This test may let too much through but must not miss a name: "package.json" passes here and
    // is turned down by the pattern. An extension added to the pattern has to be added here as
    // well, or its files would not reach the pattern.
    static const QLatin1String kEndings[] = {
        QLatin1String(".json"),     QLatin1String(".plist"), QLatin1String(".properties"), QLatin1String(".jks"),
        QLatin1String(".keystore"), QLatin1String(".p12"),   QLatin1String(".pem"),        QLatin1String(".mobileprovision"),
    };
    for (const QLatin1String &ending : kEndings) {
        if (name.endsWith(ending, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

const AiTextPattern &protectedMarkdownPattern()
{
    static const AiTextPattern pattern(QStringLiteral("(?:^|[/\\\\])[^/\\\\]+\\.md$"), AiTextPattern::CaseInsensitive);
    return pattern;
}

} // namespace

bool AiProtectedPathsHelper::isProjectReadmePath(const QString &path)
{
    // Compares the whole path, so only a readme at the project root qualifies, not
    // "lib/readme.md".
    return protectedNormalized(path).toLower() == QLatin1String("readme.md");
}

bool AiProtectedPathsHelper::isProjectDocsPath(const QString &path)
{
    const QString p = protectedNormalized(path).toLower();
    if (!p.startsWith(QLatin1String("docs/")))
        return false;
    // Needs a subfolder under docs: "docs/guide/intro.md" has three segments and qualifies,
    // "docs/intro.md" has two and does not.
    return p.split(QLatin1Char('/'), Qt::SkipEmptyParts).size() >= 3;
}

bool AiProtectedPathsHelper::isCredentialPath(const QString &path)
{
    const QString p = protectedNormalized(path);
    return !p.isEmpty() && mayBeCredentialName(p) && protectedCredentialPattern().isMatch(p);
}

bool AiProtectedPathsHelper::isSkillMaterialOrCredential(const QString &path)
{
    const QString p = protectedNormalized(path);
    if (p.isEmpty())
        return false;
    // Both skill tests need the word, which most paths lack.
    const bool namesSkill = AiTextFind::containsIgnoringCase(p, QLatin1String("skill"));
    return (namesSkill && (AiConfidentialAssetCatalog::isConfidentialPath(p) || protectedSkillAssetNamePattern().isMatch(p)))
        || (mayBeCredentialName(p) && protectedCredentialPattern().isMatch(p));
}

bool AiProtectedPathsHelper::isProtectedFromAi(const QString &path)
{
    if (path.trimmed().isEmpty())
        return false;
    const QString p = protectedNormalized(path);
    // Has to come before the Markdown test at the end, which would otherwise protect the readme
    // and the nested docs too.
    if (isProjectReadmePath(p) || isProjectDocsPath(p))
        return false;
    if (isSkillMaterialOrCredential(p))
        return true;
    // The suffix test spares other files the expression, which also asks for a name before the
    // extension.
    return p.endsWith(QLatin1String(".md"), Qt::CaseInsensitive) && protectedMarkdownPattern().isMatch(p);
}

QList<QPair<QString, QString>> AiProtectedPathsHelper::filterFileMap(const QList<QPair<QString, QString>> &files)
{
    QList<QPair<QString, QString>> kept;
    for (const auto &entry : files) {
        // The first member is the path. Kept entries stay in their given order.
        if (!isProtectedFromAi(entry.first))
            kept.append(entry);
    }
    return kept;
}

QString AiProtectedPathsHelper::redactFromVisibleText(const QString &text)
{
    // The match stops at blanks, closing brackets, quotes and backticks, so in "`lib/a/notes.md`"
    // the path is taken and the backticks are left.
    static const AiTextPattern markdownPaths(
        QStringLiteral("(?:lib|assets|functions|\\.cursor|skills)[^\\s)\\]\"`]*\\.md"), AiTextPattern::CaseInsensitive);
    // Needs no ".md" ending, so it also covers folders and other file types below these locations.
    static const AiTextPattern skillFolders(
        QStringLiteral("(?:assets/skills|Documents/Skills|Downloads/orvane[-_]?skills)[^\\s)\\]\"`]*"),
        AiTextPattern::CaseInsensitive);
    // Allows blanks around the slash, so a reference written as "web_skill / intro" is caught too.
    static const AiTextPattern skillReferences(
        QStringLiteral("(?:flutter(?:_app|_game)?_skill|web_skill)\\s*/\\s*\\S+"), AiTextPattern::CaseInsensitive);
    if (text.isEmpty())
        return text;
    const QString redacted = QStringLiteral("[redacted]");
    // Each pass works on the result of the one before, so the final string has been through all
    // five.
    QString out = markdownPaths.removeAll(text, redacted);
    out = skillFolders.removeAll(out, redacted);
    out = skillReferences.removeAll(out, redacted);
    out = AiSecurityRules::redactProprietaryNames(out);
    return AiSecurityRules::redactSecrets(out);
}

} // namespace orvane
