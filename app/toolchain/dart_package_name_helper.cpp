#include "app/toolchain/dart_package_name_helper.h"

#include <QRegularExpression>
#include <QStringList>

namespace orvane {

namespace {

bool isReservedDartWord(const QString &word)
{
    static const QStringList reserved{
        "abstract", "as",      "assert",   "async",    "await",     "base",     "break",    "case",   "catch",
        "class",    "const",   "continue", "covariant", "default",  "deferred", "do",       "dynamic", "else",
        "enum",     "export",  "extends",  "extension", "external", "factory",  "false",    "final",  "finally",
        "for",      "function", "get",     "hide",     "if",        "implements", "import", "in",     "interface",
        "is",       "late",    "library",  "mixin",    "new",       "null",     "of",       "on",     "operator",
        "part",     "required", "rethrow", "return",   "sealed",    "set",      "show",     "static", "super",
        "switch",   "sync",    "this",     "throw",    "true",      "try",      "type",     "typedef", "var",
        "void",     "when",    "while",    "with",     "yield"};
    return reserved.contains(word);
}

QString collapseUnderscores(QString text)
{
    static const QRegularExpression runs(QStringLiteral("_+"));
    return text.replace(runs, QStringLiteral("_"));
}

} // namespace

QString DartPackageNameHelper::fromProjectName(const QString &projectName)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    QString name = projectName.trimmed().toLower().replace(others, QStringLiteral("_"));
    name = collapseUnderscores(name);
    while (name.startsWith(QLatin1Char('_')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('_')))
        name.chop(1);
    return sanitize(name);
}

QString DartPackageNameHelper::sanitizePubspecContent(const QString &content, const QString &fallback)
{
    static const QRegularExpression nameLine(QStringLiteral("^name:\\s*(\\S+)"),
                                             QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = nameLine.match(content);
    if (!match.hasMatch())
        return content;
    const QString sanitized = sanitize(match.captured(1), fallback);
    if (sanitized == match.captured(1))
        return content;
    QString repaired = content;
    repaired.replace(match.capturedStart(0), match.capturedLength(0), QStringLiteral("name: ") + sanitized);
    return repaired;
}

QString DartPackageNameHelper::sanitize(const QString &name, const QString &fallback)
{
    QString result = name.trimmed().toLower();
    if (result.isEmpty())
        return fallback;
    if (result.at(0).isDigit())
        result.prepend(QStringLiteral("app_"));
    if (isReservedDartWord(result))
        result.append(QStringLiteral("_app"));
    result = collapseUnderscores(result);
    if (result.startsWith(QLatin1Char('_')))
        result.remove(0, 1);
    if (result.endsWith(QLatin1Char('_')))
        result.chop(1);
    if (result.isEmpty() || isReservedDartWord(result))
        return fallback;
    return result;
}

bool DartPackageNameHelper::isValidAppBundleId(const QString &text)
{
    static const QRegularExpression segment(QStringLiteral("\\A[a-z][a-z0-9]*\\z"));
    const QStringList segments = text.trimmed().toLower().split(QLatin1Char('.'));
    if (segments.size() < 2)
        return false;
    for (const QString &part : segments) {
        if (!segment.match(part).hasMatch())
            return false;
    }
    return true;
}

QString DartPackageNameInputFormatter::format(const QString &typed)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9_]+"));
    QString name = collapseUnderscores(typed.toLower().replace(others, QStringLiteral("_")));
    while (!name.isEmpty() && (name.at(0) == QLatin1Char('_') || name.at(0).isDigit()))
        name.remove(0, 1);
    return name;
}

} // namespace orvane
