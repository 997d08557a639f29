/*
 * Holds the rules that the web check runs: entry page, import maps, sideways scrolling,
 * package.json, design review, missing scroll assets and source syntax. Each rule reads the
 * project below root and appends its findings to the caller's list, so the order of calls is the
 * order of the report. Files are named relative to root, and most rules find their faults with
 * regular expressions over the raw text instead of parsing it. Overrides reach the design critic
 * alone; the other rules here read the disk.
 */
#include "app/core/path_confinement.h"
#include "app/core/utf8_text_file.h"
#include "app/platform/project_disk_walk_helper.h"
#include "app/platform/project_new_file_types_helper.h"
#include "app/platform/project_type.h"
#include "app/toolchain/design_critic.h"
#include "app/toolchain/text_line_counter.h"
#include "app/toolchain/toolchain_ide_port.h"
#include "app/toolchain/web_project_check_helper.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace orvane {
namespace {

// Upper limit on the files that checkSourceSyntax reads and analyzes in one run, the preferred
// ones included.
constexpr qsizetype kMaxSourceFiles = 60;
constexpr qsizetype kMaxListedClips = 3;

// Builds a finding in column 1, since the rules here know the line at best. Callers without a line
// pass 1.
AnalyzerDiagnosticModel webDiagnostic(const QString &file, qint64 line, const QString &message, const char *severity)
{
    return AnalyzerDiagnosticModel{file, line, 1, message, QLatin1String(severity)};
}

QRegularExpression caselessPattern(const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

// False both for a file that cannot be read and for text that is not JSON. With exceptions
// switched off the parser reports bad input as a discarded value, so nothing is thrown here.
bool isReadableJson(const QString &path)
{
    const std::optional<QString> text = readUtf8TextFile(path);
    if (!text)
        return false;
    return !nlohmann::json::parse(text->toStdString(), nullptr, false).is_discarded();
}

// Every file below root, links left out: what they point to may lie outside.
QStringList listLocalFiles(const QString &root, const ProjectDiskWalkHelper::FolderTest &skip = {})
{
    QStringList files;
    ProjectDiskWalkHelper::forEachFile(
        [&](const QString &relative, const QFileInfo &info) {
            if (!info.isSymLink())
                files.append(relative);
        },
        root, skip);
    return files;
}

} // namespace

// Tries four base paths with four extensions each and stops at the first file that exists, so
// "src/pages/index.js" is as good as "app/page.tsx". The finding names app/page.tsx, although that
// file does not exist.
void WebProjectCheckHelper::checkNextAppEntry(const QString &root, QList<AnalyzerDiagnosticModel> &out)
{
    const QDir dir(root);
    for (const char *folder : {"app/page", "src/app/page", "pages/index", "src/pages/index"}) {
        for (const char *extension : {".tsx", ".jsx", ".js", ".ts"}) {
            if (QFileInfo(dir.filePath(QLatin1String(folder) + QLatin1String(extension))).isFile())
                return;
        }
    }
    out.append(webDiagnostic(QStringLiteral("app/page.tsx"), 1,
                          QStringLiteral("Missing Next.js entry page (app/page.tsx or pages/index.*) — preview cannot "
                                         "render without it"),
                          "error"));
}

void WebProjectCheckHelper::checkImportMaps(const QString &root, QList<AnalyzerDiagnosticModel> &out)
{
    // The lazy body ends at the nearest closing tag, so two import maps on one page give two
    // matches and two findings. The type attribute may stand anywhere in the opening tag.
    static const QRegularExpression importMap =
        caselessPattern(QStringLiteral(R"(<script\s+[^>]*type\s*=\s*["']importmap["'][^>]*>[\s\S]*?</script>)"));
    static const QRegularExpression previewManaged = caselessPattern(QStringLiteral(R"(data-orvane-preview\s*=\s*["']true["'])"));
    const QDir dir(root);
    for (const QString &relative : listLocalFiles(root)) {
        const QString lower = relative.toLower();
        if (!lower.endsWith(QLatin1String(".html")) && !lower.endsWith(QLatin1String(".htm")))
            continue;
        const QString text = readUtf8TextFile(dir.filePath(relative)).value_or(QString());
        TextLineCounter lines(text);
        QRegularExpressionMatchIterator it = importMap.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch match = it.next();
            const QString block = match.captured();
            // The pattern allows no ">" inside the opening tag, so the first one ends it. For
            // <script type="importmap">{}</script> open is 25 and close is 27, which leaves the
            // two characters "{}" as the body.
            const qsizetype open = block.indexOf(QLatin1Char('>')) + 1;
            const qsizetype close = block.lastIndexOf(QLatin1String("</script>"), -1, Qt::CaseInsensitive);
            const QString body = block.mid(open, close - open).trimmed();
            const nlohmann::json value = nlohmann::json::parse(body.toStdString(), nullptr, false);
            const qint64 line = lines.lineAt(match.capturedStart());
            // A parse failure gives a discarded value, which is not an object either, so broken
            // JSON and valid JSON of another kind, such as an array, take the same branch.
            if (body.isEmpty() || !value.is_object()) {
                out.append(webDiagnostic(relative, line,
                                      QStringLiteral("Invalid import map JSON — module scripts may fail to load; remove "
                                                     "this block and let Orvane preview inject npm packages"),
                                      "error"));
            } else if (!previewManaged.match(block).hasMatch()) {
                // A well-formed map is reported only when its block lacks the preview's own
                // marker; one that carries data-orvane-preview="true" passes.
                out.append(webDiagnostic(relative, line,
                                      QStringLiteral("Hand-written import map — do not add import maps in HTML; Orvane "
                                                     "preview injects a managed map for npm packages"),
                                      "warning"));
            }
        }
    }
}

void WebProjectCheckHelper::checkHorizontalPageScrollRisks(const QString &root, QList<AnalyzerDiagnosticModel> &out)
{
    static const QRegularExpression overflowHidden =
        caselessPattern(QStringLiteral(R"((?:html|body)[^{]*\{[^}]*overflow-x\s*:\s*hidden)"));
    // The character before the property may be neither a word character nor a hyphen, which keeps
    // out border-width and custom properties such as --page-width. The value may not cross ";",
    // "{" or a line end, so the max-width of a media query cannot reach a 100vw inside the block
    // that follows. A value such as calc(100vw - 2rem) does match.
    static const QRegularExpression fullViewportWidth =
        caselessPattern(QStringLiteral(R"((?:^|[^\w-])(?:min-|max-)?width\s*:\s*[^;{\n]*\b100vw\b)"));
    const QDir dir(root);
    QStringList sheets;
    // The folders overlap: src/styles/base.css turns up under "src/styles" and again under "src".
    // The set keeps it from being scanned and reported twice.
    QSet<QString> seen;
    auto collect = [&](const QString &relative) {
        if (relative.toLower().endsWith(QLatin1String(".css")) && !seen.contains(relative)) {
            seen.insert(relative);
            sheets.append(relative);
        }
    };
    for (const char *folder : {"src/styles", "app", "src"}) {
        const QString base = QLatin1String(folder);
        // listLocalFiles leaves out links below its root but does not test the root itself, so a
        // linked folder has to be refused here.
        if (QFileInfo(dir.filePath(base)).isSymLink())
            continue;
        for (const QString &relative : listLocalFiles(dir.filePath(base)))
            collect(base + QLatin1Char('/') + relative);
    }
    // Takes just the files directly in the root, without descending, so style sheets in other
    // folders such as node_modules stay out.
    for (const QFileInfo &file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name))
        collect(file.fileName());
    // With no style sheet there is nothing to judge, and the missing overflow rule is not reported
    // either.
    if (sheets.isEmpty())
        return;

    bool overflowGuarded = false;
    for (const QString &relative : sheets) {
        const QString text = readUtf8TextFile(dir.filePath(relative)).value_or(QString());
        // One sheet with the rule is enough for the whole project, so the flag is settled only
        // after the loop, while each 100vw width is reported where it stands.
        overflowGuarded = overflowGuarded || overflowHidden.match(text).hasMatch();
        TextLineCounter lines(text);
        QRegularExpressionMatchIterator it = fullViewportWidth.globalMatch(text);
        while (it.hasNext()) {
            out.append(webDiagnostic(relative, lines.lineAt(it.next().capturedStart()),
                                  QStringLiteral("width: 100vw often causes horizontal page scroll (includes "
                                                 "scrollbar gutter); use width: 100% and overflow-x: hidden on html, "
                                                 "body"),
                                  "warning"));
        }
    }
    if (overflowGuarded)
        return;
    // Places the finding in the first sheet whose path ends in base.css, or else in the first one
    // collected. The early return for an empty list makes first() valid here.
    const auto base = std::find_if(sheets.cbegin(), sheets.cend(),
                                   [](const QString &path) { return path.endsWith(QLatin1String("base.css")); });
    out.append(webDiagnostic(base != sheets.cend() ? *base : sheets.first(), 1,
                          QStringLiteral("Missing overflow-x: hidden on html/body — page can scroll left/right when "
                                         "content overflows; add it in base.css"),
                          "warning"));
}

// A missing package.json is no fault. A broken one gives a single finding and ends the rule,
// because the dependency test makes sense only on valid JSON.
void WebProjectCheckHelper::checkPackageJson(const QString &root, bool next, QList<AnalyzerDiagnosticModel> &out)
{
    // Looks for the key anywhere in the text, so an entry under dependencies and one under
    // devDependencies both count.
    static const QRegularExpression gsapKey(QStringLiteral(R"("gsap"\s*:)"));
    const QString path = QDir(root).filePath(QStringLiteral("package.json"));
    if (!QFileInfo(path).isFile())
        return;
    if (!isReadableJson(path)) {
        out.append(webDiagnostic(QStringLiteral("package.json"), 1, QStringLiteral("package.json is not valid JSON"), "error"));
        return;
    }
    if (next && !gsapKey.match(readUtf8TextFile(path).value_or(QString())).hasMatch()) {
        out.append(webDiagnostic(QStringLiteral("package.json"), 1,
                              QStringLiteral("Missing gsap dependency — Orvane marketing sites require the GSAP motion "
                                             "pack (Webflow / Awwwards parity)"),
                              "error"));
    }
}

// Falls back to web_premium when the metadata is missing, unreadable, not a JSON object or without
// the key. An id that is not a string is returned as its JSON text, so the number 7 becomes "7".
QString WebProjectCheckHelper::readProjectTypeId(const QString &root)
{
    const std::optional<QString> text = readUtf8TextFile(QDir(root).filePath(QStringLiteral(".orvane/stack-meta.json")));
    if (text) {
        const nlohmann::json meta = nlohmann::json::parse(text->toStdString(), nullptr, false);
        if (meta.is_object()) {
            const auto it = meta.find("projectTypeId");
            if (it != meta.end())
                return QString::fromStdString(it->is_string() ? it->get<std::string>() : it->dump());
        }
    }
    return QStringLiteral("web_premium");
}

// Turns the critic's findings into diagnostics first, then looks at the scroll assets, but only
// for projects whose id resolves to web_scroll.
void WebProjectCheckHelper::checkMarketingCraft(DesignCritic &critic, const QMap<QString, QString> &overrides,
                                                const QString &root, QList<AnalyzerDiagnosticModel> &out)
{
    const QString typeId = readProjectTypeId(root);
    for (const DesignCraftFinding &finding : critic.reviewProject(overrides, root, typeId))
        out.append(finding.toDiagnostic());
    if (ProjectType::fromId(typeId).id != QLatin1String("web_scroll"))
        return;
    // The marker may stand in any of the sources the critic collects, in either case. It does not
    // skip the asset rule; it lowers missing stills from error to warning.
    const bool blankCanvas = critic.collectSourcesText(overrides, root, typeId)
                                 .contains(QLatin1String("data-orvane-blank-canvas"), Qt::CaseInsensitive);
    checkScrollWorldConfigAssets(root, blankCanvas, out);
}

// Reports files that the scroll configuration names but that do not exist below the project.
// Missing stills and missing clips never appear in the same run: while a still is missing, the
// clips are left out.
void WebProjectCheckHelper::checkScrollWorldConfigAssets(const QString &root, bool blankCanvas,
                                                         QList<AnalyzerDiagnosticModel> &out)
{
    static const QRegularExpression sections = caselessPattern(QStringLiteral(R"(sections\s*:\s*\[[\s\S]*?\{)"));
    static const QRegularExpression stillOrClip = caselessPattern(QStringLiteral(R"((?:still|clip)\s*:\s*['"]([^'"]+)['"])"));
    static const QRegularExpression connectors = caselessPattern(QStringLiteral(R"(connectors\s*:\s*\[[\s\S]*?['"]([^'"]+)['"])"));
    const QString source =
        readUtf8TextFile(QDir(root).filePath(QStringLiteral("lib/scrollWorldConfig.ts"))).value_or(QString());
    // A project without this configuration, or with one that has no sections list, has no assets
    // to look for.
    if (source.trimmed().isEmpty() || !sections.match(source).hasMatch())
        return;

    QStringList references;
    for (const QRegularExpression *pattern : {&stillOrClip, &connectors}) {
        QRegularExpressionMatchIterator it = pattern->globalMatch(source);
        while (it.hasNext()) {
            const QString reference = it.next().captured(1);
            // A path that several sections share is listed once, at the place where it first
            // appeared.
            if (!reference.isEmpty() && !references.contains(reference))
                references.append(reference);
        }
    }
    QStringList stills;
    QStringList clips;
    for (const QString &reference : references) {
        // A leading slash means the site's root, which Next.js serves from public:
        // "/images/hero.jpg" is looked up as "public/images/hero.jpg". The finding still shows the
        // reference as the configuration spells it.
        const QString checked = reference.startsWith(QLatin1Char('/')) ? QStringLiteral("public") + reference : reference;
        // The config is the user's code: a reference that leaves the project
        // must not probe the rest of the disk.
        const std::optional<QString> file = PathConfinement::resolveRelative(root, checked);
        if (!file || QFileInfo::exists(*file))
            continue;
        // The folder in the path decides the kind. A missing file under neither folder is dropped
        // without a finding.
        if (checked.contains(QLatin1String("/images/")))
            stills.append(reference);
        else if (checked.contains(QLatin1String("/video/")))
            clips.append(reference);
    }
    if (!stills.isEmpty()) {
        out.append(webDiagnostic(QStringLiteral("public/images/"), 1,
                              QStringLiteral("scrollWorldConfig references missing photoreal stills: ") +
                                  stills.join(QStringLiteral(", ")) +
                                  QStringLiteral(" — call orvane_generate_image for each path (see "
                                                 "public/images/REQUIRED_ASSETS.md)"),
                              blankCanvas ? "warning" : "error"));
        return;
    }
    if (clips.isEmpty())
        return;
    // mid() copes with lists shorter than the limit. With five missing clips the message names
    // three and ends in an ellipsis; with exactly three there is no ellipsis.
    QString listed = clips.mid(0, kMaxListedClips).join(QStringLiteral(", "));
    if (clips.size() > kMaxListedClips)
        listed += QStringLiteral("…");
    out.append(webDiagnostic(QStringLiteral("public/video/"), 1,
                          QStringLiteral("scrollWorldConfig references missing dive/connector clips: ") + listed +
                              QStringLiteral(" — generate per cinematic/pipeline.md or supply user MP4s. Stills-only "
                                             "posters are OK until clips ship"),
                          "warning"));
}

// Collects up to kMaxSourceFiles files, then reports leftover edit markers and the analyzer's
// issues file by file. The coroutine holds ide and out by reference across its awaits, so the
// caller must keep both alive until the task is done.
QCoro::Task<void> WebProjectCheckHelper::checkSourceSyntax(ToolchainIdePort &ide, QString root,
                                                           QList<AnalyzerDiagnosticModel> &out)
{
    // Alternatives are tried from left to right, so the longer markers must come before their own
    // prefixes; otherwise "<<<<<<< SEARCH" would be reported as "<<<<<<<". The multiline option
    // lets ^ match at each line start, not just at the start of the text.
    static const QRegularExpression conflictMarker(
        QStringLiteral(R"(^(<<<<<<< SEARCH|<<<<<<<|=======|>>>>>>> REPLACE|>>>>>>>))"),
        QRegularExpression::MultilineOption);
    const QDir dir(root);
    QStringList candidates;
    auto collect = [&](const QString &relative) {
        const QString lower = relative.toLower();
        // The second test drops the preferred files when the walk meets them again.
        if (candidates.size() >= kMaxSourceFiles || candidates.contains(relative))
            return;
        const bool source = lower.endsWith(QLatin1String(".html")) || lower.endsWith(QLatin1String(".htm")) ||
                            lower.endsWith(QLatin1String(".css")) || lower.endsWith(QLatin1String(".json")) ||
                            ProjectNewFileTypesHelper::isScriptSyntaxPath(lower);
        if (source)
            candidates.append(relative);
    };
    // These go in first so that the limit cannot push them out in a large project, whatever order
    // the walk has.
    for (const char *preferred : {"index.html", "src/main.js", "src/styles/base.css", "src/styles/components.css",
                                  "src/styles/main.css", "src/styles/tokens.css"}) {
        if (QFileInfo(dir.filePath(QLatin1String(preferred))).isFile())
            collect(QLatin1String(preferred));
    }
    // Generated and repository folders hold no file that may take part.
    ProjectDiskWalkHelper::forEachFile(
        [&](const QString &relative, const QFileInfo &info) {
            if (!info.isSymLink())
                collect(relative);
        },
        root,
        [&](const QString &relative) {
            // Compares the folder's own name, so a node_modules at any depth is skipped. Once the
            // list is full each further folder is skipped as well, which cuts the walk short.
            const QString name = relative.section(QLatin1Char('/'), -1).toLower();
            return candidates.size() >= kMaxSourceFiles || name == QLatin1String("node_modules") ||
                   name == QLatin1String(".git");
        });

    for (const QString &relative : candidates) {
        const std::optional<QString> content = readUtf8TextFile(dir.filePath(relative));
        // Unreadable and empty files are passed over without a finding and never reach the
        // analyzer.
        if (!content || content->isEmpty())
            continue;
        TextLineCounter lines(*content);
        QRegularExpressionMatchIterator it = conflictMarker.globalMatch(*content);
        while (it.hasNext()) {
            const QRegularExpressionMatch marker = it.next();
            out.append(webDiagnostic(relative, lines.lineAt(marker.capturedStart()),
                                  QStringLiteral("Leftover edit marker \"%1\" in source — remove it; this breaks "
                                                 "HTML/CSS/JS and shows in PROBLEMS")
                                      .arg(marker.captured(1)),
                                  "error"));
        }
        // The analyzer sees the file even when markers were found, so one leftover marker can lead
        // to findings from both.
        QCoro::Task<QList<CodeIssue>> analyzing = ide.analyzeSource(relative, *content);
        const QList<CodeIssue> issues = co_await std::move(analyzing);
        for (const CodeIssue &issue : issues) {
            // Notes of type info are dropped. Of the rest, error stays an error and anything else
            // becomes a warning.
            if (issue.type == CodeIssueType::info)
                continue;
            out.append(AnalyzerDiagnosticModel{relative, issue.line, 1, issue.message,
                                               issue.type == CodeIssueType::error ? QStringLiteral("error")
                                                                                  : QStringLiteral("warning")});
        }
    }
}

} // namespace orvane
