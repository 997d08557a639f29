#include "app/ai/markup/ai_project_stack_helper.h"

#include "app/ai/model/ai_text_pattern.h"
#include "app/platform/project_type.h"

#include <QStringList>

namespace orvane {
namespace {

bool startsWithAny(const QString &line, const QStringList &prefixes)
{
    for (const QString &prefix : prefixes) {
        if (line.startsWith(prefix))
            return true;
    }
    return false;
}

} // namespace

bool AiProjectStackHelper::isFlutterStack(const QString &projectTypeId)
{
    return ProjectType::fromId(projectTypeId).isFlutter;
}

bool AiProjectStackHelper::isWebStack(const QString &projectTypeId)
{
    return !isFlutterStack(projectTypeId);
}

bool AiProjectStackHelper::looksLikeCodeLine(const QString &line, const QString &stackId)
{
    static const QStringList webStarts{"import ", "export ", "function ", "const ", "let ", "var ", "class ",
                                       "@media", ":root", "<!DOCTYPE", "<html", "<body", "<div"};
    static const QStringList flutterStarts{"import ", "export ", "part ", "@"};
    static const AiTextPattern declaration(QStringLiteral("^(class|enum|mixin|extension|typedef)\\s"));
    static const AiTextPattern statement(QStringLiteral("^(final|const|var|void|Future|Widget|late|return)\\s"));
    if (line.isEmpty())
        return false;
    if (isWebStack(stackId))
        return startsWithAny(line, webStarts) || line.contains(QLatin1Char('{')) || line.contains(QLatin1Char('}'));
    return startsWithAny(line, flutterStarts) || declaration.isMatch(line) || statement.isMatch(line)
        || line == QLatin1String("{") || line == QLatin1String("}") || line.endsWith(QLatin1Char('{'))
        || line.endsWith(QLatin1String("};"));
}

bool AiAnalyzerHelper::isWebProject(const QString &projectTypeId)
{
    return !projectTypeId.isEmpty() && ProjectType::isWebTypeId(ProjectType::fromId(projectTypeId).id);
}

QString AiAnalyzerHelper::verifyCommandFor(const QString &projectTypeId)
{
    return isWebProject(projectTypeId) ? QStringLiteral("web check") : QStringLiteral("dart analyze");
}

} // namespace orvane
