#include "app/ai/model/ai_composer_mention_formatter.h"

namespace orvane {

bool AiComposerMentionFormatter::bodyNeedsQuoting(const QString &body)
{
    for (const QChar c : body) {
        if (c.isSpace())
            return true;
    }
    return false;
}

QString AiComposerMentionFormatter::quoteTokenBody(const QString &body)
{
    return bodyNeedsQuoting(body) ? QLatin1Char('"') + body + QLatin1Char('"') : body;
}

QString AiComposerMentionFormatter::atTokenFor(const QString &body)
{
    return QLatin1Char('@') + quoteTokenBody(body);
}

QString AiComposerMentionFormatter::slashTokenFor(const QString &path)
{
    const QString rest = path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
    return QLatin1Char('/') + quoteTokenBody(rest);
}

QString AiComposerContextInjection::atAlias(const QString &path, const QString &projectName)
{
    const QString normalized = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString project = projectName.trimmed();
    const QString body = project.isEmpty() ? normalized : project + QLatin1Char(':') + normalized;
    return AiComposerMentionFormatter::atTokenFor(body);
}

} // namespace orvane
