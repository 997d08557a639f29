/*
 * Decides whether an explore action leads to something that can be opened, and opens it. canOpen
 * and resolveOpenPath turn the action's kind, target, query, detail or label into a path or
 * address; open repeats the canOpen test, sends browse and fetch to the browser and hands the rest
 * to openWorkspaceFile. That coroutine makes the name project-relative, checks it against the
 * confidential catalog, lets the editor port and the workspace resolve it, and then confines it.
 * Only the confined path reaches the file reads, the explorer and the editor.
 */
#include "app/ai/blocks/ai_explore_open_helper.h"

#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/markup/ai_confidential_asset_catalog.h"
#include "app/ai/markup/ai_path_display_helper.h"
#include "app/core/app_container.h"
#include "app/core/path_confinement.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/project_explorer_path_filter.h"
#include "app/platform/url_launcher.h"
#include "app/project/project_workspace_helper.h"
#include "app/workspace/cloud_workspace_file_cache.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace orvane {
namespace {

const QString kExploreOpenExternalPrefix = QStringLiteral("@external:");
// Upper bound applied before the qint64 line is cast to int: a line of 5,000,000,000 would not fit
// and opens at 1,048,576 instead.
constexpr qint64 kExploreOpenMaxLine = 1'048'576;

bool exploreOpenHasGlobMeta(const QString &text)
{
    static const QString meta = QStringLiteral("*?[]{}");
    return std::any_of(text.begin(), text.end(), [](QChar c) { return meta.contains(c); });
}

// The project-relative form the explorer and the cloud cache know a path by.
QString exploreOpenProjectRelative(const QString &path)
{
    return CloudWorkspaceHelper::isVirtualRoot(path) ? CloudWorkspaceHelper::toProjectRelativePath(path)
                                                     : AiPathDisplayHelper::forWorkspace(path);
}

// Expects lowercased text. The blank after "symbols" and "wiring" matters: "symbols foo" is a
// pseudo target, while "symbols.txt" or "map.cpp" still counts as a file name.
bool exploreOpenIsStructurePseudoTarget(const QString &lower)
{
    return lower == QLatin1String("map") || lower == QLatin1String("symbols") || lower == QLatin1String("wiring")
           || lower.startsWith(QLatin1String("symbols ")) || lower.startsWith(QLatin1String("wiring "));
}

bool exploreOpenIsWebKind(AiExploreKind kind) { return kind == AiExploreKind::browse || kind == AiExploreKind::fetch; }

// The session already holds something to show for the path, so it opens
// even without a file on disk (a new unsaved file, a pending review).
bool exploreOpenSessionHoldsContent(const AiIdePort &ide, const QString &path)
{
    return ide.openFileContentSeedForPath(path).has_value() || ide.editedContentForPath(path).has_value()
           || ide.isDiffReviewOpen(path) || ide.hasPendingAiDiffReview(path);
}

} // namespace

// The web kinds need their own test because resolveOpenPath hands back their target unchecked; for
// the file kinds a resolved path is the whole answer.
bool AiExploreOpenHelper::canOpen(const AiExploreActivity &explore)
{
    if (exploreOpenIsWebKind(explore.kind)) {
        // Only what the launcher will really open is offered: an http page
        // stays plain text instead of a link that silently does nothing.
        const std::optional<QUrl> uri = httpUri(explore.target.value_or(QString()));
        return uri && UrlLauncher::isLaunchable(*uri);
    }
    return resolveOpenPath(explore).has_value();
}

std::optional<QString> AiExploreOpenHelper::resolveOpenPath(const AiExploreActivity &explore)
{
    // There is no default case, so a compiler's switch warning can point at a kind added later;
    // the return after the switch covers values outside the enumerators.
    switch (explore.kind) {
    case AiExploreKind::fileRead:
        return _concretePath(_fileReadPath(explore));
    case AiExploreKind::glob:
        if (const auto path = _concretePath(explore.query))
            return path;
        return _concretePath(explore.target);
    case AiExploreKind::search:
        if (const auto path = _concretePath(explore.detail))
            return path;
        return _concretePath(explore.target);
    case AiExploreKind::browse:
    case AiExploreKind::fetch:
        return explore.target;
    case AiExploreKind::semanticSearch:
    case AiExploreKind::structureMap:
    case AiExploreKind::webSearch:
    case AiExploreKind::task:
    case AiExploreKind::submit:
    case AiExploreKind::generateImage:
        return std::nullopt;
    }
    return std::nullopt;
}

bool AiExploreOpenHelper::isOpenableFilePath(const QString &text)
{
    const QString trimmed = text.trimmed();
    // A trailing slash marks a folder, and a web address is left to the browse and fetch kinds.
    if (trimmed.isEmpty() || httpUri(trimmed) || trimmed.endsWith(QLatin1Char('/')))
        return false;
    if (AiConfidentialAssetCatalog::isConfidentialPath(trimmed))
        return false;
    if (exploreOpenIsStructurePseudoTarget(trimmed.toLower()))
        return false;
    const QString relative = exploreOpenProjectRelative(trimmed);
    // An empty relative form still counts as openable: openWorkspaceFile computes the same empty
    // form and answers the tap with the missing-file notice.
    if (relative.isEmpty())
        return true;
    if (!ProjectExplorerPathFilter::shouldShow(relative))
        return false;
    // Refuses only what the cloud cache knows as a directory and not also as a file. A path
    // unknown to the cache passes, and openWorkspaceFile finds out whether it exists.
    return !(CloudWorkspaceFileCache::directoryExists(relative) && !CloudWorkspaceFileCache::fileExists(relative));
}

std::optional<QUrl> AiExploreOpenHelper::httpUri(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Strict mode rejects malformed text instead of repairing it. A plain "src/main.cpp" still
    // parses as a valid relative URL, so the scheme and host tests below are what tell an address
    // from a path.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString AiExploreOpenHelper::_fileReadPath(const AiExploreActivity &explore)
{
    const QString target = explore.target.value_or(QString()).trimmed();
    // The label is parsed only when the action carries no target.
    return target.isEmpty() ? _pathFromReadLabel(explore.label) : target;
}

QString AiExploreOpenHelper::_pathFromReadLabel(const QString &label)
{
    // Anchored at the end and needing whitespace before the L, so a trailing " L7" goes while
    // "docs/L10" keeps its name.
    static const QRegularExpression lineRange(QStringLiteral("\\s+L\\d+(-\\d+)?\\z"));
    // An empty result is turned into none by _concretePath.
    if (!label.startsWith(QLatin1String("Read ")))
        return QString();
    QString path = label.mid(5).trimmed();
    path.remove(lineRange);
    return path;
}

std::optional<QString> AiExploreOpenHelper::_concretePath(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    // The glob test has to be made here because isOpenableFilePath does not look for pattern
    // characters.
    if (trimmed.isEmpty() || exploreOpenHasGlobMeta(trimmed) || !isOpenableFilePath(trimmed))
        return std::nullopt;
    return trimmed;
}

std::optional<QString> AiExploreOpenHelper::_confinedEditorPath(const QString &projectRoot, const QString &path)
{
    // Backslashes are turned first, so that the checks below see "..\\x" as "../x" and not as one
    // odd file name.
    const QString candidate = QString(path.trimmed()).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The editor reads an "@external:" path from wherever it names.
    if (candidate.isEmpty() || candidate.startsWith(kExploreOpenExternalPrefix))
        return std::nullopt;
    const QString root = projectRoot.trimmed();
    if (root.isEmpty() || CloudWorkspaceHelper::isVirtualRoot(root)) {
        // Nothing on this disk to resolve against: the name itself must stay
        // where it says.
        if (!PathConfinement::isPlainRelative(candidate))
            return std::nullopt;
        // Cleaning can reduce a name to the root itself: "a/.." becomes ".", which is no file.
        const QString cleaned = QDir::cleanPath(candidate);
        if (cleaned.isEmpty() || cleaned == QLatin1String("."))
            return std::nullopt;
        return cleaned;
    }
    const std::optional<QString> absolute = PathConfinement::resolve(root, candidate);
    if (!absolute)
        return std::nullopt;
    const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
    // Cuts the root and its slash by length: with root "/work/p", 7 characters,
    // "/work/p/src/a.cpp" is cut at 8 and gives "src/a.cpp". The root "/" already ends in the
    // slash, so nothing is added.
    return absolute->mid(cleanRoot.endsWith(QLatin1Char('/')) ? cleanRoot.size() : cleanRoot.size() + 1);
}

// The parameters are taken by value because the coroutine can outlive the caller's objects, and
// the QPointer turns null once the view is deleted.
QCoro::Task<void> AiExploreOpenHelper::open(AiExploreActivity explore, QPointer<QWidget> context)
{
    if (!canOpen(explore))
        co_return;
    if (exploreOpenIsWebKind(explore.kind)) {
        if (const std::optional<QUrl> uri = httpUri(explore.target.value_or(QString())))
            UrlLauncher::launchExternal(*uri);
        co_return;
    }
    const std::optional<QString> path = resolveOpenPath(explore);
    if (!path || path->trimmed().isEmpty())
        co_return;
    QCoro::Task<void> opening = openWorkspaceFile(explore.lineStart, *path, context);
    co_await std::move(opening);
}

QCoro::Task<void> AiExploreOpenHelper::openWorkspaceFile(std::optional<qint64> line, QString path,
                                                         QPointer<QWidget> context)
{
    AiIdePort &ide = appContainer().port<AiIdePort>();
    ide.revealDev();
    const QString root = ide.projectRoot().value_or(QString()).trimmed();

    const QString relative = exploreOpenProjectRelative(path);
    if (relative.isEmpty()) {
        ide.showMissingFileNotice(context.data(), path);
        co_return;
    }
    // Both spellings are tested, since the mapping to the relative form may change the name. This
    // exit shows no notice.
    if (AiConfidentialAssetCatalog::isConfidentialPath(relative) || AiConfidentialAssetCatalog::isConfidentialPath(path))
        co_return;

    const bool cloudRoot = !root.isEmpty() && CloudWorkspaceHelper::isVirtualRoot(root);
    QString editorPath = ide.resolveEditorRelativePath(relative);
    if (!root.isEmpty()) {
        const QStringList known = cloudRoot ? CloudWorkspaceFileCache::filePaths() : QStringList();
        // The list of known files is filled only for a cloud root; a local root passes an empty
        // one. An empty or absent answer keeps the editor's own resolution.
        const std::optional<QString> resolved = ProjectWorkspaceHelper::resolveProjectRelativePath(editorPath, root, known);
        if (resolved && !resolved->isEmpty())
            editorPath = *resolved;
    }
    // Confinement comes after both resolvers because either may change the path; everything below
    // uses only its result.
    const std::optional<QString> confined = _confinedEditorPath(root, editorPath);
    if (!confined) {
        ide.showMissingFileNotice(context.data(), editorPath);
        co_return;
    }
    editorPath = *confined;

    if (cloudRoot) {
        // A file already in the cache needs no read. Otherwise its text is fetched and seeded
        // under the same path before the editor is asked to open it.
        if (!CloudWorkspaceFileCache::fileExists(editorPath)) {
            QCoro::Task<std::optional<QString>> reading = ProjectWorkspaceHelper::readFile(root, editorPath);
            const std::optional<QString> text = co_await std::move(reading);
            // The port may have been replaced while the read ran.
            AiIdePort &after = appContainer().port<AiIdePort>();
            if (!text) {
                after.showMissingFileNotice(context.data(), editorPath);
                co_return;
            }
            after.seedOpenFileContent(*text, editorPath);
        }
    } else if (!root.isEmpty()) {
        const std::optional<QString> onDisk = PathConfinement::resolve(root, editorPath);
        const bool exists = onDisk && QFileInfo::exists(*onDisk);
        // A local file may be absent from disk if the editor treats the path as virtual or the
        // session holds content for it. With no root at all this test does not run.
        if (!ide.isVirtualEditorPath(editorPath) && !exploreOpenSessionHoldsContent(ide, editorPath) && !exists) {
            ide.showMissingFileNotice(context.data(), editorPath);
            co_return;
        }
    }

    // Looked up anew because the reference taken at the top may be stale after the cloud read.
    AiIdePort &target = appContainer().port<AiIdePort>();
    target.revealPathInExplorer(editorPath);
    // A missing, zero or negative line opens the file without a position.
    if (line && *line > 0)
        target.openFileAtLine(editorPath, int(std::min(*line, kExploreOpenMaxLine)), 1);
    else
        target.openFile(editorPath);
}

} // namespace orvane
