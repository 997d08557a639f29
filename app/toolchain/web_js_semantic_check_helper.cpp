/*
 * Checks the JavaScript, CSS and HTML of a web project with regular expressions and appends its
 * findings to the caller's list. checkProject cleans the override keys, gathers the files in one
 * walk, reads the scripts, then runs the per-script rules, the canvas rule and one project-wide
 * motion rule. Override text stands in for the text on disk, so a file can be checked with content
 * that was not written yet. The rules see text, not parsed code, so a match inside a comment or
 * string counts as well.
 */
#include "app/toolchain/web_js_semantic_check_helper.h"

#include "app/core/utf8_text_file.h"
#include "app/platform/project_disk_walk_helper.h"
#include "app/toolchain/text_line_counter.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace orvane {
namespace {

using Sources = QList<std::pair<QString, QString>>;

constexpr qsizetype kMaxScripts = 60;
constexpr qsizetype kGuardBefore = 120;
constexpr qsizetype kGuardAfter = 80;
constexpr qsizetype kCanvasFallbackWindow = 200;
constexpr int kMaxQuerySelectorFindings = 3;

const QRegularExpression &removeListenerBind()
{
    // Matches a handler bound on the spot, as in removeEventListener('click',
    // this.onClick.bind(this)). A stored handler passed by name does not match.
    static const QRegularExpression re(QStringLiteral(R"(removeEventListener\s*\(\s*[^,]+,\s*[^)]*\.bind\s*\()"));
    return re;
}

const QRegularExpression &canvasScaleDpr()
{
    static const QRegularExpression re(QStringLiteral(
        R"(\.(?:scale)\s*\(\s*(?:dpr|devicePixelRatio|Math\.min\s*\(\s*(?:window\.)?devicePixelRatio))"));
    return re;
}

const QRegularExpression &setTransform()
{
    static const QRegularExpression re(QStringLiteral(R"(\.setTransform\s*\()"));
    return re;
}

const QRegularExpression &scrollDivZero()
{
    static const QRegularExpression re(QStringLiteral(
        R"((?:scrollY|pageYOffset|scrollTop)\s*/\s*(?:\([^)]*(?:scrollHeight|clientHeight)[^)]*\)|maxScroll\b))"));
    return re;
}

const QRegularExpression &scrollGuard()
{
    // Accepts a comparison of maxScroll with 0, Math.max(1, ...), a || fallback, or a condition
    // that begins with maxScroll or scrollHeight. The text maxScroll > 0 ? scrollY / maxScroll : 0
    // passes by the first form.
    static const QRegularExpression re(
        QStringLiteral(R"(maxScroll\s*(?:>|===?)\s*0|Math\.max\s*\(\s*1\s*,|(?:scrollHeight|maxScroll)\s*\|\||)"
                       R"((?:if|&&|\?)\s*\(?\s*(?:maxScroll|scrollHeight))"));
    return re;
}

const QRegularExpression &relativeImport()
{
    // The path must begin with ./ or ../, so package names and absolute URLs do not match. The
    // capture is the path without its quotes.
    static const QRegularExpression re(QStringLiteral(R"((?:from\s+|import\s*\(\s*)['"](\.\.?/[^'"]+)['"])"));
    return re;
}

const QRegularExpression &querySelectorChain()
{
    // The dot must follow the closing bracket directly or after white space, so
    // querySelector('a')?.focus() is not matched.
    static const QRegularExpression re(
        QStringLiteral(R"((?:document|[\w$]+)\.querySelector(?:All)?\s*\([^)]*\)\s*\.\s*)"
                       R"((?:addEventListener|textContent|innerHTML|style|classList|focus|click)\b)"));
    return re;
}

const QRegularExpression &querySelectorAssignUse()
{
    // The back reference \1 asks for the same variable at the start of the very next statement, as
    // in const el = document.querySelector('#a'); el.style. An if (!el) return; in between breaks
    // the match, so code guarded that way is not reported.
    static const QRegularExpression re(
        QStringLiteral(R"((?:const|let|var)\s+(\w+)\s*=\s*(?:document|[\w$]+)\.querySelector\s*\([^;]+;\s*\1\s*\.\s*)"
                       R"((?:addEventListener|textContent|innerHTML|style|classList)\b)"),
        QRegularExpression::MultilineOption);
    return re;
}

const QRegularExpression &canvasTag()
{
    static const QRegularExpression re(QStringLiteral(R"(<canvas\b[^>]*>)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &canvasA11y()
{
    static const QRegularExpression re(
        QStringLiteral(R"(<canvas\b[^>]*(?:aria-hidden|aria-label|role\s*=\s*['"]img['"]|aria-labelledby))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &canvasFallback()
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*[^<\s]|</canvas>\s*<[^>]+(?:fallback|poster|aria-))"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &continuousAnimation()
{
    static const QRegularExpression re(QStringLiteral(R"(requestAnimationFrame\s*\()"));
    return re;
}

const QRegularExpression &reducedMotionRule()
{
    static const QRegularExpression re(QStringLiteral(R"(@media\s*\(\s*prefers-reduced-motion)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

AnalyzerDiagnosticModel jsFinding(const QString &file, qint64 line, const QString &message, const char *severity)
{
    return AnalyzerDiagnosticModel{file, line, 1, message, QLatin1String(severity)};
}

// Brings the keys into the form of the walk's relative paths, so \src\a.js becomes src/a.js and
// finds its file. When two keys become the same, the later one in key order wins.
QMap<QString, QString> normalizeOverrides(const QMap<QString, QString> &overrides)
{
    QMap<QString, QString> out;
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
        QString key = QString(it.key()).replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (key.startsWith(QLatin1Char('/')))
            key.remove(0, 1);
        if (!key.isEmpty())
            out.insert(key, it.value());
    }
    return out;
}

// Resolves the segments by text alone, without asking the disk: src/pages/../lib/./a.js gives
// src/lib/a.js. A .. at the top is dropped, so the result does not climb above the project root.
QString normalizeImportPath(const QString &path)
{
    QStringList kept;
    for (const QString &segment : QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'))) {
        if (segment.isEmpty() || segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept.append(segment);
    }
    return kept.join(QLatin1Char('/'));
}

bool endsWithAnySuffix(const QString &lower, std::initializer_list<const char *> suffixes)
{
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [&](const char *suffix) { return lower.endsWith(QLatin1String(suffix)); });
}

bool insideNodeModules(const QString &lower)
{
    return lower.startsWith(QLatin1String("node_modules/")) || lower.contains(QLatin1String("/node_modules/"));
}

// Everything one run needs from the disk, gathered in one walk. Folders named
// node_modules are never entered: none of their files may take part.
struct SiteFiles {
    // Paths without text, so that scripts beyond the limit are not read.
    QStringList scriptPaths;
    Sources css;
    Sources html;
};

// The first text for a path stays. Overrides are added before the walk, so they win over the disk.
void addSiteSource(Sources &sources, QSet<QString> &seen, const QString &path, const QString &text)
{
    if (seen.contains(path))
        return;
    seen.insert(path);
    sources.append({path, text});
}

SiteFiles collectSiteFiles(const QMap<QString, QString> &overrides, const QString &projectRoot)
{
    SiteFiles files;
    QSet<QString> scripts;
    QSet<QString> cssSeen;
    QSet<QString> htmlSeen;
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it) {
        const QString lower = it.key().toLower();
        if (endsWithAnySuffix(lower, {".js", ".mjs"}))
            scripts.insert(it.key());
        if (lower.endsWith(QLatin1String(".css")))
            addSiteSource(files.css, cssSeen, it.key(), it.value());
        if (endsWithAnySuffix(lower, {".html", ".htm"}))
            addSiteSource(files.html, htmlSeen, it.key(), it.value());
    }
    const QDir root(projectRoot);
    ProjectDiskWalkHelper::forEachFile(
        [&](const QString &relative, const QFileInfo &info) {
            if (info.isSymLink())
                return;
            const QString lower = relative.toLower();
            // The skip test given to the walk compares the exact name; this one works on lower
            // case and so also drops files under Node_Modules.
            if (insideNodeModules(lower))
                return;
            if (endsWithAnySuffix(lower, {".js", ".mjs"}) && !lower.contains(QLatin1String("/.git/")))
                scripts.insert(relative);
            const bool css = lower.endsWith(QLatin1String(".css"));
            const bool html = endsWithAnySuffix(lower, {".html", ".htm"});
            if ((css && !cssSeen.contains(relative)) || (html && !htmlSeen.contains(relative))) {
                // A file that cannot be read stays in the list with empty text, so a style sheet
                // can still be named in a finding.
                const QString text = readUtf8TextFile(root.filePath(relative)).value_or(QString());
                addSiteSource(css ? files.css : files.html, css ? cssSeen : htmlSeen, relative, text);
            }
        },
        projectRoot, [](const QString &relative) { return relative.section(QLatin1Char('/'), -1) == QLatin1String("node_modules"); });
    files.scriptPaths = QStringList(scripts.cbegin(), scripts.cend());
    // A QSet has no fixed order, so sorting before the cut makes runs over the same files pick the
    // same scripts. Of 75 scripts, the last 15 by path are left out.
    std::sort(files.scriptPaths.begin(), files.scriptPaths.end());
    if (files.scriptPaths.size() > kMaxScripts)
        files.scriptPaths.resize(kMaxScripts);
    return files;
}

bool relativeImportExists(const QMap<QString, QString> &overrides, const QString &projectRoot,
                          const QString &importer, const QString &specifier)
{
    const qsizetype slash = importer.lastIndexOf(QLatin1Char('/'));
    const QString folder = slash < 0 ? QString() : importer.left(slash);
    const QString path = normalizeImportPath(folder.isEmpty() ? specifier : folder + QLatin1Char('/') + specifier);
    QStringList candidates{path};
    // For ./utils in src/main.js the candidates are src/utils, src/utils.js, src/utils.mjs and
    // src/utils/index.js. A path with a listed suffix is tried as it stands.
    if (!endsWithAnySuffix(path.toLower(), {".js", ".mjs", ".json", ".css"}))
        candidates << path + QLatin1String(".js") << path + QLatin1String(".mjs") << path + QLatin1String("/index.js");
    const QDir root(projectRoot);
    return std::any_of(candidates.cbegin(), candidates.cend(), [&](const QString &candidate) {
        // An override counts as existing even with no file on disk. A folder does not count, so
        // when src/utils is a folder, ./utils needs one of the other candidates.
        return overrides.contains(candidate) || QFileInfo(root.filePath(candidate)).isFile();
    });
}

void checkFileJsHygiene(const QMap<QString, QString> &overrides, const QString &projectRoot, const QString &path,
                        const QString &text, QList<AnalyzerDiagnosticModel> &out)
{
    // Shared by the rules below: matches rise within a rule, and the counter starts again when the
    // next rule begins nearer the top.
    TextLineCounter lines(text);
    auto each = [&](const QRegularExpression &re, const auto &onMatch) {
        QRegularExpressionMatchIterator it = re.globalMatch(text);
        while (it.hasNext()) {
            if (!onMatch(it.next()))
                return;
        }
    };

    each(removeListenerBind(), [&](const QRegularExpressionMatch &m) {
        out.append(jsFinding(path, lines.lineAt(m.capturedStart()),
                           QStringLiteral("removeEventListener with .bind() creates a new function — the listener is "
                                          "never removed; store the bound handler once"),
                           "warning"));
        return true;
    });

    // Reports the first scale call only, and one setTransform anywhere in the script is enough to
    // silence the rule.
    const QRegularExpressionMatch scale = canvasScaleDpr().match(text);
    if (scale.hasMatch() && !setTransform().match(text).hasMatch()) {
        out.append(jsFinding(path, lines.lineAt(scale.capturedStart()),
                           QStringLiteral("Canvas 2D ctx.scale(dpr) without setTransform — repeated resize compounds "
                                          "the transform; use setTransform(dpr, 0, 0, dpr, 0, 0)"),
                           "warning"));
    }

    each(scrollDivZero(), [&](const QRegularExpressionMatch &m) {
        // The window is clipped to the text: for a match from 50 to 70 in 1000 characters, the
        // guard is searched from 0 to 150.
        const qsizetype from = std::max<qsizetype>(0, m.capturedStart() - kGuardBefore);
        const qsizetype to = std::min<qsizetype>(text.size(), m.capturedEnd() + kGuardAfter);
        if (!scrollGuard().match(QStringView(text).mid(from, to - from)).hasMatch()) {
            out.append(jsFinding(path, lines.lineAt(m.capturedStart()),
                               QStringLiteral("Scroll progress divides by maxScroll / (scrollHeight - innerHeight) "
                                              "with no > 0 guard — yields NaN when page is not scrollable"),
                               "warning"));
        }
        return true;
    });

    each(relativeImport(), [&](const QRegularExpressionMatch &m) {
        const QString specifier = m.captured(1);
        if (!relativeImportExists(overrides, projectRoot, path, specifier)) {
            out.append(jsFinding(path, lines.lineAt(m.capturedStart()),
                               QStringLiteral("Unresolved relative import \"%1\" — target file is missing").arg(specifier),
                               "error"));
        }
        return true;
    });

    // One count for both patterns keeps the total per script at three: two chained finds leave
    // room for one assigned find.
    int unguarded = 0;
    auto nullCheck = [&](const QRegularExpressionMatch &m) {
        out.append(jsFinding(path, lines.lineAt(m.capturedStart()),
                           QStringLiteral("querySelector result used without a null check — guard before calling methods"),
                           "warning"));
        return ++unguarded < kMaxQuerySelectorFindings;
    };
    each(querySelectorChain(), nullCheck);
    // nullCheck appends before it tests the limit, so starting the second pattern at the limit
    // could add a fourth finding.
    if (unguarded < kMaxQuerySelectorFindings)
        each(querySelectorAssignUse(), nullCheck);
}

void checkCanvasA11y(const Sources &html, QList<AnalyzerDiagnosticModel> &out)
{
    for (const auto &[path, text] : html) {
        TextLineCounter lines(text);
        QRegularExpressionMatchIterator it = canvasTag().globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch tag = it.next();
            if (canvasA11y().match(tag.captured()).hasMatch())
                continue;
            // Looks at 200 characters after the tag at most; fallback content further on is not
            // seen.
            const QStringView after = QStringView(text).mid(tag.capturedEnd(), kCanvasFallbackWindow);
            if (canvasFallback().match(after).hasMatch())
                continue;
            out.append(jsFinding(path, lines.lineAt(tag.capturedStart()),
                               QStringLiteral("<canvas> used without aria-hidden / aria-label or accessible fallback text"),
                               "warning"));
        }
    }
}

// Picks the file that a missing reduced-motion rule is reported on: a base.css if there is one,
// else the first sheet, else a fixed path that need not exist.
QString reducedMotionTarget(const Sources &css)
{
    if (css.isEmpty())
        return QStringLiteral("src/styles/base.css");
    for (const auto &[path, text] : css) {
        Q_UNUSED(text);
        if (path.endsWith(QLatin1String("base.css")))
            return path;
    }
    return css.first().first;
}

} // namespace

qint64 WebJsSemanticCheckHelper::lineNumberAt(const QString &text, qsizetype offset)
{
    if (offset < 1)
        return 1;
    return 1 + QStringView(text).left(offset).count(QLatin1Char('\n'));
}

void WebJsSemanticCheckHelper::checkProject(const QMap<QString, QString> &rawOverrides,
                                            QList<AnalyzerDiagnosticModel> &out, const QString &projectRoot)
{
    const QMap<QString, QString> overrides = normalizeOverrides(rawOverrides);
    const SiteFiles files = collectSiteFiles(overrides, projectRoot);
    const QDir root(projectRoot);

    Sources scripts;
    for (const QString &path : files.scriptPaths) {
        // contains is asked rather than testing for empty text, so an override that empties a file
        // is not replaced by the disk copy.
        const QString text = overrides.contains(path) ? overrides.value(path)
                                                      : readUtf8TextFile(root.filePath(path)).value_or(QString());
        if (!text.isEmpty())
            scripts.append({path, text});
    }

    const bool animates = std::any_of(scripts.cbegin(), scripts.cend(), [](const auto &script) {
        return continuousAnimation().match(script.second).hasMatch();
    });
    const bool reducesMotion = std::any_of(files.css.cbegin(), files.css.cend(), [](const auto &sheet) {
        return reducedMotionRule().match(sheet.second).hasMatch();
    });

    for (const auto &[path, text] : scripts)
        checkFileJsHygiene(overrides, projectRoot, path, text, out);
    checkCanvasA11y(files.html, out);

    if (animates && !reducesMotion) {
        out.append(jsFinding(reducedMotionTarget(files.css), 1,
                           QStringLiteral("JS runs continuous animation (requestAnimationFrame) but CSS has no @media "
                                          "(prefers-reduced-motion) — add a reduce rule"),
                           "warning"));
    }
}

} // namespace orvane
