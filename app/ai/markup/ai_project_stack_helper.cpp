#include "app/ai/markup/ai_project_stack_helper.h"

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

bool AiProjectStackHelper::isWebStack(const QString &projectTypeId)
{
    return projectTypeId.trimmed().startsWith(QLatin1String("web_"));
}

bool AiProjectStackHelper::looksLikeCodeLine(const QString &line, const QString &stackId)
{
    static const QStringList webStarts{"import ", "export ", "function ", "const ", "let ", "var ", "class ",
                                       "@media", ":root", "<!DOCTYPE", "<html", "<body", "<div"};
    static const QStringList flutterStarts{"import ", "export ", "part ", "@", "class ", "abstract ", "enum ",
                                           "mixin ", "extension ", "typedef ", "void ", "final ", "const ",
                                           "var ", "late ", "static ", "return ", "if (", "for (", "while (",
                                           "switch (", "case ", "await ", "throw ", "try {", "else", "Future<",
                                           "Widget ", "@override"};
    static const QStringList loneBraces{"{", "}", "};", "})", "});", "),", ");"};
    const QString t = line.trimmed();
    if (t.isEmpty())
        return false;
    if (isWebStack(stackId))
        return startsWithAny(t, webStarts) || t.contains(QLatin1Char('{')) || t.contains(QLatin1Char('}'));
    return startsWithAny(t, flutterStarts) || loneBraces.contains(t) || t.endsWith(QLatin1Char('{'))
        || t.endsWith(QLatin1String("};"));
}

QString AiAnalyzerHelper::verifyCommandFor(const QString &projectTypeId)
{
    return AiProjectStackHelper::isWebStack(projectTypeId) ? QStringLiteral("web check") : QStringLiteral("dart analyze");
}

} // namespace orvane
