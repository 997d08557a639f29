#include "app/ai/markup/ai_path_display_helper.h"

#include <QRegularExpression>
#include <QStringList>

namespace orvane {

namespace {
const QString kWorkspaceCodeFolder = QStringLiteral("/workspace/code/");
}

bool AiPathDisplayHelper::looksLikeAbsolutePath(const QString &text)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:/"));
    QString t = text.trimmed();
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (t.isEmpty() || t.contains(QLatin1Char('\n')))
        return false;
    return t.startsWith(QLatin1Char('/')) || t.startsWith(QLatin1String("~/")) ||
           t.startsWith(QLatin1String("file://")) || drive.match(t).hasMatch();
}

QString AiPathDisplayHelper::forChat(const QString &path)
{
    QString p = path.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.startsWith(QLatin1String("file://")))
        p = p.mid(7);
    if (p.startsWith(QLatin1String("cloud://")) || p.startsWith(QLatin1String("cloud:/"))) {
        const QString body = p.mid(p.indexOf(QLatin1Char(':')) + 1).remove(QRegularExpression(QStringLiteral("^/+")));
        const int slash = body.indexOf(QLatin1Char('/'));
        return slash < 0 ? QString() : body.mid(slash + 1);
    }
    const int code = p.indexOf(kWorkspaceCodeFolder);
    if (code >= 0)
        return p.mid(code + kWorkspaceCodeFolder.size());
    if (!looksLikeAbsolutePath(p))
        return p;
    const QStringList segments = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.size() <= 2)
        return segments.join(QLatin1Char('/'));
    return segments.mid(segments.size() - 2).join(QLatin1Char('/'));
}

bool AiPathDisplayHelper::looksLikePathKey(const QString &key)
{
    static const QStringList keys{QStringLiteral("path"),          QStringLiteral("file_path"),
                                  QStringLiteral("filepath"),      QStringLiteral("relative_path"),
                                  QStringLiteral("relativepath"),  QStringLiteral("target_directory"),
                                  QStringLiteral("targetdirectory")};
    return keys.contains(key.trimmed().toLower());
}

} // namespace orvane
