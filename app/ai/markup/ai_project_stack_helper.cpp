/*
 * Decides by path and by line text what belongs to a project's stack. The type id picks one of two
 * rule sets, Flutter or web, and isPathAllowedForStack() normalises a path once before handing it
 * to the chosen set. The private path rules compare against lower-case literals with forward
 * slashes, so they depend on that step. Within the web set, refusals run before the extension
 * list, because many refused files carry an allowed extension.
 */
#include "app/ai/markup/ai_project_stack_helper.h"

#include "app/platform/project_type.h"

#include <QRegularExpression>
#include <QStringList>

namespace orvane {
namespace {

bool stackPathStartsWithAny(const QString &text, const QStringList &prefixes)
{
    for (const QString &prefix : prefixes) {
        if (text.startsWith(prefix))
            return true;
    }
    return false;
}

bool stackPathEndsWithAny(const QString &text, const QStringList &suffixes)
{
    for (const QString &suffix : suffixes) {
        if (text.endsWith(suffix))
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
    // Defined as the negation, so a type id belongs to exactly one stack.
    return !isFlutterStack(projectTypeId);
}

bool AiProjectStackHelper::isPathAllowedForStack(const QString &relativePath, const QString &projectTypeId)
{
    // Works on a copy, because replace() edits the string in place. Case is folded just below, so
    // "Lib\Main.DART" is judged as "lib/main.dart".
    const QString path = QString(relativePath).replace(QLatin1Char('\\'), QLatin1Char('/')).trimmed();
    if (path.isEmpty())
        return false;
    const QString lower = path.toLower();
    return isFlutterStack(projectTypeId) ? isFlutterStackPath(lower) : isWebStackPath(lower);
}

bool AiProjectStackHelper::isFlutterStackPath(const QString &p)
{
    if (p == QLatin1String("index.html"))
        return false;
    if (p.startsWith(QLatin1String("src/")) && stackPathEndsWithAny(p, {".js", ".mjs", ".css"}))
        return false;
    // Dart sources pass wherever they lie, such as "tool/gen.dart"; other files need one of the
    // names or folders below.
    if (p.endsWith(QLatin1String(".dart")))
        return true;
    if (p == QLatin1String("pubspec.yaml") || p == QLatin1String("analysis_options.yaml"))
        return true;
    // A folder here admits any file type, so "web/index.html" passes although a root "index.html"
    // does not.
    static const QStringList folders{"lib/", "test/", "android/", "ios/", "web/",
                                     "macos/", "linux/", "windows/", "assets/", "functions/"};
    return stackPathStartsWithAny(p, folders);
}

bool AiProjectStackHelper::isWebStackPath(const QString &p)
{
    // Matched only at the start of the path: "lib/app.ts" is refused, while "src/lib/app.ts" goes
    // on to the extension test. "web/", "test/", "assets/" and "functions/" are Flutter folders
    // too but are not refused here.
    static const QStringList flutterFolders{"lib/", "android/", "ios/", "macos/", "linux/", "windows/"};
    if (p.endsWith(QLatin1String(".dart")) || p == QLatin1String("pubspec.yaml")
        || p == QLatin1String("analysis_options.yaml") || stackPathStartsWithAny(p, flutterFolders))
        return false;
    if (isForbiddenWebPath(p))
        return false;
    static const QStringList rootFiles{"index.html", "package.json", "package-lock.json", "tsconfig.json",
                                       "next-env.d.ts"};
    if (rootFiles.contains(p) || p.endsWith(QLatin1String(".html")) || p.endsWith(QLatin1String(".htm")))
        return true;
    return hasAllowedWebExtension(p);
}

bool AiProjectStackHelper::isForbiddenWebPath(const QString &p)
{
    if (p.endsWith(QLatin1String(".vue")) || p.endsWith(QLatin1String(".svelte")))
        return true;
    static const QStringList configs{"nuxt.config", "vite.config", "svelte.config", "webpack.config",
                                     "rollup.config"};
    // Tests the file name alone and only its beginning, so "packages/site/vite.config.ts" is
    // refused at any depth and with any extension.
    return stackPathStartsWithAny(p.section(QLatin1Char('/'), -1), configs);
}

bool AiProjectStackHelper::hasAllowedWebExtension(const QString &p)
{
    static const QStringList extensions{".css",  ".js",   ".mjs",  ".ts",   ".tsx",  ".jsx", ".json",
                                        ".svg",  ".webp", ".png",  ".jpg",  ".jpeg", ".gif", ".woff",
                                        ".woff2", ".html", ".htm", ".txt",  ".ico",  ".webmanifest",
                                        ".xml",  ".robots"};
    // A plain suffix test, so "public/robots.txt" passes through ".txt".
    return stackPathEndsWithAny(p, extensions);
}

bool AiProjectStackHelper::looksLikeCodeLine(const QString &line, const QString &projectTypeId)
{
    if (line.isEmpty())
        return false;
    if (isWebStack(projectTypeId)) {
        static const QStringList webStarts{"import ", "export ", "function ", "const ", "let ",   "var ",  "class ",
                                           "@media",  ":root",   "<!DOCTYPE", "<html", "<body", "<div"};
        // A brace anywhere is enough for the web stack; the Flutter branch below accepts one only
        // alone or at the line's end.
        return stackPathStartsWithAny(line, webStarts) || line.contains(QLatin1Char('{'))
            || line.contains(QLatin1Char('}'));
    }
    static const QStringList dartStarts{"import ", "export ", "part ", "@"};
    // The blank required after the word keeps prose such as "classic layout" from reading as a
    // class declaration.
    static const QRegularExpression declaration(QStringLiteral("^(class|enum|mixin|extension|typedef)\\s"));
    static const QRegularExpression statement(
        QStringLiteral("^(final|const|var|void|Future|Widget|late|return)\\s"));
    return stackPathStartsWithAny(line, dartStarts) || declaration.match(line).hasMatch()
        || statement.match(line).hasMatch() || line == QLatin1String("{") || line == QLatin1String("}")
        || line.endsWith(QLatin1Char('{')) || line.endsWith(QLatin1String("};"));
}

} // namespace orvane
