/*
 * Searches a project's source files line by line for leftover tutorial placeholders and reports
 * them as error diagnostics. scan picks the folders, filters paths with _shouldScanPath, loads the
 * texts, and hands them one by one to scanText, which tests each line against an ordered rule
 * table. The cap on findings is shared by the whole scan, so each file gets only what the earlier
 * ones left over. Files that cannot be read or decoded are skipped without a diagnostic.
 */
#include "app/ai/composer/project_source_placeholder_helper.h"

#include "app/toolchain/web_project_check_helper.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace orvane {
namespace {

// One table entry. A line is reported when pattern matches and, if requiredPattern is set, that
// one matches the same line as well.
struct PlaceholderRule {
    QRegularExpression pattern;
    QString message;
    // Narrows a pattern that would also hit legitimate code; without a value, the first pattern
    // decides alone.
    std::optional<QRegularExpression> requiredPattern;
};

// Order matters, because scanText stops at the first rule that fits. "<YOUR_API_KEY>" fits both
// the angle-bracket rule and the API key rule and gets the message of the former, so specific
// advice belongs above general advice.
const QList<PlaceholderRule> &placeholderLinePatterns()
{
    // Makes a rule ignore case. The API key rule is built without it, so "YOUR_API_KEY" is
    // reported but "your_api_key" is not.
    const auto ignoring = [](const char *pattern) {
        return QRegularExpression(QString::fromUtf8(pattern), QRegularExpression::CaseInsensitiveOption);
    };
    static const QList<PlaceholderRule> rules{
        {ignoring("<YOUR[\\w\\s-]*>"),
         QStringLiteral("Angle-bracket placeholder in source — replace with real config (Flutter: FlutterFire "
                        "`DefaultFirebaseOptions`, not hand-written URLs)."),
         std::nullopt},
        {ignoring("\\bYOUR[_\\s-]*FIREBASE\\b"),
         QStringLiteral("Firebase tutorial placeholder — link Firebase in Orvane / run FlutterFire; use "
                        "`FirebaseDatabase.instance` instead of a fake `databaseURL`."),
         std::nullopt},
        {QRegularExpression(QStringLiteral("\\bYOUR_API_KEY\\b")),
         QStringLiteral("API key placeholder in source — use FlutterFire outputs or env wiring after Firebase connect; "
                        "do not commit tutorial keys."),
         std::nullopt},
        {ignoring("\\bYOUR_PROJECT_ID\\b"), QStringLiteral("Project id placeholder — configure Firebase / env for this app."),
         std::nullopt},
        {ignoring("https?://<"), QStringLiteral("URL still contains `<` placeholder syntax — use a real endpoint."),
         std::nullopt},
        {ignoring("firebaseio\\.com"),
         QStringLiteral("Realtime Database URL looks like a doc/template literal — use `FirebaseDatabase.instance` "
                        "after FlutterFire, not a pasted firebaseio URL."),
         ignoring("<YOUR|\\bYOUR\\b|<\\w+>")},
    };
    return rules;
}

// No value means the file could not be opened or is not valid UTF-8. An empty file is a success
// with an empty text.
std::optional<QString> readSourceUtf8(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = in.readAll();
    // Stateless makes a multi-byte character cut off at the end of the data count as an error
    // instead of being held back for a next chunk.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode returns a lazy object, and the conversion to QString does the work. With auto here,
    // hasError would be asked before anything was decoded.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

bool ProjectSourcePlaceholderHelper::_shouldScanPath(const QString &relativePath, bool webProject)
{
    // Lower case lets the suffix tests accept names such as "Main.DART".
    const QString path = relativePath.toLower();
    // Must come before the ".dart" test: "user.g.dart" also ends in ".dart" and would otherwise be
    // scanned as handwritten code.
    if (path.contains(QLatin1String("/build/")) || path.contains(QLatin1String("/.dart_tool/")) ||
        path.endsWith(QLatin1String(".g.dart")) || path.endsWith(QLatin1String(".freezed.dart")) ||
        path.endsWith(QLatin1String(".mocks.dart")))
        return false;
    if (path.endsWith(QLatin1String(".dart")))
        return true;
    if (!webProject)
        return false;
    static const QStringList webSuffixes{".ts", ".tsx", ".js", ".jsx", ".mjs"};
    return std::any_of(webSuffixes.cbegin(), webSuffixes.cend(),
                       [&path](const QString &suffix) { return path.endsWith(suffix); });
}

QList<AnalyzerDiagnosticModel> ProjectSourcePlaceholderHelper::scanText(const QString &relativePath,
                                                                        const QString &text, int limit)
{
    QList<AnalyzerDiagnosticModel> findings;
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The limit is tested before each line, so a limit of zero or less gives an empty list.
    for (qsizetype i = 0; i < lines.size() && findings.size() < limit; ++i) {
        const QString &line = lines.at(i);
        const QString lead = line.trimmed();
        // Judges only the start of the line. A placeholder in front of or inside a trailing
        // comment is still reported.
        if (lead.startsWith(QLatin1String("//")) || lead.startsWith(QLatin1Char('*')))
            continue;
        for (const PlaceholderRule &rule : placeholderLinePatterns()) {
            if (!rule.pattern.match(line).hasMatch())
                continue;
            // "your-app.firebaseio.com" contains the word "your" and is reported, while
            // "shop.firebaseio.com" passes.
            if (rule.requiredPattern && !rule.requiredPattern->match(line).hasMatch())
                continue;
            AnalyzerDiagnosticModel finding;
            finding.file = relativePath;
            // Diagnostics count lines from 1, the list from 0.
            finding.line = i + 1;
            finding.column = 1;
            finding.message = rule.message;
            finding.severity = QStringLiteral("error");
            findings.append(finding);
            // One finding per line, even when several rules would fit.
            break;
        }
    }
    return findings;
}

QList<AnalyzerDiagnosticModel> ProjectSourcePlaceholderHelper::scan(const QString &projectRoot)
{
    const QString folder = QString(projectRoot).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (folder.trimmed().isEmpty() || !QFileInfo(folder).isDir())
        return {};
    const bool web = WebProjectCheckHelper::isWebProjectRoot(folder);
    const QStringList roots = web ? QStringList{"app", "pages", "src", "components", "lib", "hooks", "utils"}
                                  : QStringList{"lib", "remote"};
    // The closing slash makes the cut below exact: with prefix "/w/app/" (7 characters),
    // "/w/app/lib/main.dart" becomes "lib/main.dart".
    QString prefix = folder;
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');

    // Every source is read before the line scan starts, as the check expects.
    QList<std::pair<QString, QString>> kept;
    for (const QString &sub : roots) {
        const QFileInfo rootInfo(prefix + sub);
        // A source folder that does not exist is normal and is passed over; a root that is itself
        // a link is not entered.
        if (!rootInfo.isDir() || rootInfo.isSymLink())
            continue;
        // Neither linked files nor linked folders: a link may lead anywhere.
        QDirIterator it(prefix + sub, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).mid(prefix.size());
            if (!_shouldScanPath(relative, web))
                continue;
            if (std::optional<QString> text = readSourceUtf8(path))
                kept.append({relative, *text});
        }
    }
    QList<AnalyzerDiagnosticModel> findings;
    for (const auto &[relative, text] : kept) {
        if (findings.size() >= kMaxFindings)
            break;
        // With 20 findings so far and a cap of 24, the next file may add at most 4.
        findings.append(scanText(relative, text, kMaxFindings - int(findings.size())));
    }
    return findings;
}

} // namespace orvane
