#include "app/ai/markup/ai_protected_paths_helper.h"

#include "app/ai/model/ai_text_pattern.h"

#include <QStringList>

namespace orvane {

bool AiProtectedPathsHelper::isProtectedFromAi(const QString &path)
{
    static const QStringList secretNames{"firebase_options.dart", "google-services.json", "GoogleService-Info.plist",
                                         "key.properties", "service-account.json", "serviceAccountKey.json"};
    static const QStringList secretSuffixes{".jks", ".keystore", ".p12", ".pem", ".key"};
    QString p = path.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    if (p.isEmpty())
        return false;
    const QString lower = p.toLower();
    if (lower.startsWith(QLatin1String("assets/skills/")) || lower.contains(QLatin1String("/assets/skills/")))
        return true;
    const QString name = p.section(QLatin1Char('/'), -1);
    const QString lowerName = name.toLower();
    if (lowerName == QLatin1String(".env") || lowerName.startsWith(QLatin1String(".env.")) || secretNames.contains(name))
        return true;
    for (const QString &suffix : secretSuffixes) {
        if (lowerName.endsWith(suffix))
            return true;
    }
    if (lowerName.endsWith(QLatin1String(".md")))
        return lowerName != QLatin1String("readme.md") && !lower.startsWith(QLatin1String("docs/"));
    return false;
}

QString AiProtectedPathsHelper::redactFromVisibleText(const QString &text)
{
    static const AiTextPattern protectedPath(
        QStringLiteral("(?:\\b|(?<=/)|\\.)(?:lib|assets|functions|cursor|skills)/[\\w./-]*?\\.md\\b|"
                       "(?:assets/skills|Documents/Skills)/[\\w./-]*"),
        AiTextPattern::CaseInsensitive);
    if (text.isEmpty())
        return text;
    return protectedPath.removeAll(text, QStringLiteral("[redacted]"));
}

} // namespace orvane
