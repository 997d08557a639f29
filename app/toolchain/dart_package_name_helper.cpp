/*
 * Turns free text into a Dart package name and derives the Android and iOS ids from it. Project
 * names, manifest values and both id builders go through sanitize, which gives a fallback when
 * nothing usable is left. Text typed into a field takes another path, from applyTo through
 * formatEditUpdate to formatTypedPackageName, without the reserved-word and digit rules, so a
 * half-typed name is not extended under the user's hands. The id checks stand apart and share
 * hasValidIdParts.
 */
#include "app/toolchain/dart_package_name_helper.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace orvane {

namespace {

QString collapsePackageUnderscores(QString text)
{
    static const QRegularExpression runs(QStringLiteral("_+"));
    return text.replace(runs, QStringLiteral("_"));
}

// Takes at most one underscore off each end, so an end is fully cleared only after
// collapsePackageUnderscores. A lone "_" becomes empty, which callers have to handle.
QString trimOnePackageUnderscore(QString text)
{
    if (text.startsWith(QLatin1Char('_')))
        text.remove(0, 1);
    if (text.endsWith(QLatin1Char('_')))
        text.chop(1);
    return text;
}

bool isAsciiLowerOrDigit(QChar c) { return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')); }

// The split keeps empty parts, so "com..app" fails with a pattern that needs a character. The
// pattern must be anchored at both ends, because match() also succeeds on a piece of a part.
bool hasValidIdParts(const QString &id, const QRegularExpression &part)
{
    const QStringList parts = id.split(QLatin1Char('.'));
    if (parts.size() < 2)
        return false;
    return std::all_of(parts.cbegin(), parts.cend(), [&part](const QString &p) { return part.match(p).hasMatch(); });
}

} // namespace

bool DartPackageNameHelper::isReservedWord(const QString &word)
{
    // Dart's keywords, and the packages a Flutter app always depends on:
    // naming the app after one of them clashes with the SDK.
    static const QSet<QString> reserved{
        "abstract", "as",         "assert",      "await",           "break",          "case",
        "catch",    "class",      "const",       "continue",        "covariant",      "default",
        "deferred", "do",         "else",        "enum",            "export",         "extends",
        "external", "final",      "finally",     "for",             "hide",           "if",
        "implements", "import",   "in",          "interface",       "is",             "late",
        "library",  "mixin",      "new",         "on",              "operator",       "part",
        "required", "rethrow",    "return",      "set",             "super",          "switch",
        "this",     "throw",      "try",         "var",             "void",           "while",
        "with",     "yield",      "true",        "false",           "null",           "flutter",
        "dart",     "meta",       "async",       "collection",      "material",       "cupertino",
        "sky_engine", "flutter_test", "flutter_lints", "flutter_web_plugins", "flutter_localizations", "test",
        "riverpod", "flutter_riverpod"};
    return reserved.contains(word);
}

QString DartPackageNameHelper::sanitize(const QString &name, const QString &fallback)
{
    QString result = name.trimmed().toLower();
    if (result.isEmpty())
        return fallback;
    if (result.at(0).isDigit())
        result.prepend(QStringLiteral("app_"));
    if (isReservedWord(result))
        result.append(QStringLiteral("_app"));
    // Trimming can uncover a reserved word that the test above did not see: "_class" becomes
    // "class" here and gives the fallback, while plain "class" has already become "class_app".
    result = trimOnePackageUnderscore(collapsePackageUnderscores(result));
    if (result.isEmpty() || isReservedWord(result))
        return fallback;
    return result;
}

QString DartPackageNameHelper::fromProjectName(const QString &projectName)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]+"));
    QString name = projectName.trimmed().toLower().replace(others, QStringLiteral("_"));
    // Underscores are trimmed before sanitize so that its checks see the bare word: "!Class"
    // becomes "_class", then "class", then "class_app". A name without a-z or digits ends up empty
    // and gives the default.
    return sanitize(trimOnePackageUnderscore(collapsePackageUnderscores(name)), defaultPackageName);
}

QString DartPackageNameHelper::sanitizePubspecContent(const QString &content, const QString &fallback)
{
    // Only an unindented key matches, and no line break may follow the colon; otherwise an empty
    // "name:" would take the first word of the next line as its value.
    static const QRegularExpression nameLine(QStringLiteral("^name:[ \\t]*(\\S+)"), QRegularExpression::MultilineOption);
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

QString DartPackageNameHelper::androidApplicationIdFromPackageName(const QString &packageName)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9_]"));
    QString name = sanitize(packageName, defaultPackageName).replace(others, QStringLiteral("_"));
    name = trimOnePackageUnderscore(collapsePackageUnderscores(name));
    if (name.isEmpty())
        name = defaultPackageName;
    // Replacing and trimming can bring a digit to the front although sanitize ran: "-1a" becomes
    // "_1a", then "1a", then "app_1a".
    if (name.at(0).isDigit())
        name.prepend(QStringLiteral("app_"));
    return organisation + QLatin1Char('.') + name;
}

QString DartPackageNameHelper::bundleIdFromPackageName(const QString &packageName)
{
    static const QRegularExpression others(QStringLiteral("[^a-z0-9]"));
    QStringList parts;
    // "my_2nd_app" gives the parts my, app2nd and app, so the id is com.orvane.my.app2nd.app.
    for (QString part : sanitize(packageName, defaultPackageName).split(QLatin1Char('_'), Qt::SkipEmptyParts)) {
        part.remove(others);
        if (part.isEmpty())
            continue;
        if (part.at(0).isDigit())
            part.prepend(QStringLiteral("app"));
        parts.append(part);
    }
    if (parts.isEmpty())
        return defaultIosBundleId;
    return organisation + QLatin1Char('.') + parts.join(QLatin1Char('.'));
}

bool DartPackageNameHelper::isValidAndroidApplicationId(const QString &id)
{
    // The pattern ends in \z because $ would also accept a line feed at the end.
    static const QRegularExpression part(QStringLiteral("\\A[A-Za-z][A-Za-z0-9_]*\\z"));
    return hasValidIdParts(id, part);
}

bool DartPackageNameHelper::isValidIosBundleId(const QString &id)
{
    static const QRegularExpression part(QStringLiteral("\\A[A-Za-z][A-Za-z0-9-]*\\z"));
    return hasValidIdParts(id, part);
}

std::optional<QString> DartPackageNameHelper::normalizeAppBundleId(const QString &id)
{
    // Narrower than both platform checks: neither "_" nor "-" is allowed, so an id that passes
    // here passes those too.
    static const QRegularExpression part(QStringLiteral("\\A[a-z][a-z0-9]*\\z"));
    const QString normalized = id.trimmed().toLower();
    if (normalized.isEmpty() || !hasValidIdParts(normalized, part))
        return std::nullopt;
    return normalized;
}

bool DartPackageNameHelper::isValidAppBundleId(const QString &id) { return normalizeAppBundleId(id).has_value(); }

QString DartPackageNameHelper::asTypedPackageName(const QString &typed)
{
    QString out;
    bool pendingSeparator = false;
    for (const QChar c : typed.toLower()) {
        if (isAsciiLowerOrDigit(c)) {
            // A separator is written only when the next letter or digit arrives, which merges runs
            // and drops leading ones. "My App-" gives "my_app_", its last "_" coming from the
            // check after the loop.
            if (pendingSeparator && !out.isEmpty())
                out += QLatin1Char('_');
            pendingSeparator = false;
            out += c;
        } else if (!out.isEmpty()) {
            pendingSeparator = true;
        }
    }
    if (pendingSeparator)
        out += QLatin1Char('_');
    return out;
}

QPair<int, QString> DartPackageNameHelper::formatTypedPackageName(int caret, const QString &typed)
{
    const int clamped = std::clamp(caret, 0, int(typed.size()));
    const QString text = asTypedPackageName(typed);
    // The caret lands after the formatted form of the text to its left: with "My--App" and caret
    // 4, "My--" becomes "my_", so the caret moves to 3 in "my_app".
    const int newCaret = std::min(int(asTypedPackageName(typed.left(clamped)).size()), int(text.size()));
    return {newCaret, text};
}

TextEditingValue DartPackageNameInputFormatter::formatEditUpdate(const TextEditingValue &, const TextEditingValue &newValue)
{
    const auto [caret, text] = DartPackageNameHelper::formatTypedPackageName(newValue.selection.extentOffset, newValue.text);
    TextEditingValue value;
    value.text = text;
    value.selection = TextSelection::collapsed(caret);
    return value;
}

void DartPackageNameInputFormatter::applyTo(QLineEdit *field)
{
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString &typed) {
        TextEditingValue typedValue;
        typedValue.text = typed;
        typedValue.selection = TextSelection::collapsed(field->cursorPosition());
        const TextEditingValue formatted = formatEditUpdate(TextEditingValue{}, typedValue);
        if (formatted.text == typed && formatted.selection == typedValue.selection)
            return;
        // setText does not emit textEdited, so this handler does not trigger itself. It does move
        // the cursor to the end, so the caret has to be set after it.
        field->setText(formatted.text);
        field->setCursorPosition(formatted.selection.extentOffset);
    });
}

} // namespace orvane
