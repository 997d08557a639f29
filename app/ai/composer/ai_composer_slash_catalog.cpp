/*
 * Builds the item list behind the composer's "/" and "@" menus. The build method first brings the
 * paths of the open project, its active file, its tabs and the other projects to one spelling, so
 * that later comparisons can be plain string tests. It then gathers candidates, recent picks first
 * and the trigger's own entries after them, filters them by the query, merges those that share a
 * key and cuts the list to a limit. The finished list is not sorted, so the order in which
 * candidates are appended decides the order of the menu.
 */
#include "app/ai/composer/ai_composer_slash_catalog.h"

#include "app/ai/composer/ai_analyzer_helper.h"
#include "app/ai/composer/ai_composer_context_history.h"
#include "app/ai/model/ai_composer_mention_formatter.h"
#include "app/core/app_container.h"
#include "app/platform/project_files.h"
#include "app/platform/project_disk_sync_helper.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <set>

namespace orvane {
namespace {

using Category = AiComposerSlashCategory;

// Decides which item survives when two share a key in build; it does not order the menu. A page
// (0) beats a file (1), and both beat a recent pick (6).
int catalogRank(Category category)
{
    switch (category) {
    case Category::pages: return 0;
    case Category::files: return 1;
    case Category::folders: return 2;
    case Category::project: return 3;
    case Category::pinnedProjects: return 4;
    case Category::otherProjects: return 5;
    case Category::recent: return 6;
    case Category::commands: return 7;
    }
    return 7;
}

// Leaves path, projectId and projectName unset. Callers fill them in afterwards where they apply,
// and keyOf in build depends on the first two.
AiComposerSlashItem catalogItem(QString id, Category category, QString label, QString insertText,
                                std::optional<QString> description, QString icon, QStringList keywords)
{
    AiComposerSlashItem item;
    item.id = std::move(id);
    item.category = category;
    item.label = std::move(label);
    item.insertText = std::move(insertText);
    item.description = std::move(description);
    item.iconName = std::move(icon);
    item.keywords = std::move(keywords);
    return item;
}

// Treats an empty string like a missing value, so keyOf falls back to the item's id in both cases.
std::optional<QString> nonEmptyText(const std::optional<QString> &value)
{
    if (value && !value->isEmpty())
        return value;
    return std::nullopt;
}

// Without a projectId no project counts as open, so all of them are listed as other projects.
bool isOpenProject(const AiComposerSlashProject &project, const std::optional<QString> &projectId)
{
    return projectId && project.uid == *projectId;
}

// The whole-project entry of another (or pinned) project.
AiComposerSlashItem otherProjectAllItem(const AiComposerSlashProject &project, bool hasPaths)
{
    // No path is set, so the merge in build keys this entry by its id, which holds the project's
    // uid. Two projects with the same name therefore keep separate entries.
    AiComposerSlashItem item = catalogItem(
        QStringLiteral("other:") + project.uid + QStringLiteral(":all"), Category::otherProjects, project.name,
        AiComposerContextInjection::projectAll(project.name),
        hasPaths ? QStringLiteral("All files · expand to pick one")
                 : QStringLiteral("Expand or type ProjectName:file — syncs from cloud in background"),
        QStringLiteral("folder_copy"), {project.description, project.typeId});
    item.projectId = project.uid;
    item.projectName = project.name;
    return item;
}

} // namespace

AiComposerSlashCatalog::AiComposerSlashCatalog(const AiComposerContextHistory &history) : m_history(history) {}

AiComposerSlashCatalog &AiComposerSlashCatalog::instance()
{
    // The history's instance is fetched as the constructor argument, so it is obtained before the
    // catalog is built, on the first call.
    static AiComposerSlashCatalog catalog(AiComposerContextHistory::instance());
    return catalog;
}

// The test is case-sensitive and expects a normalised path: "index.html" and
// "lib/view/home_view.dart" are pages, while "web/index.html" and "lib/view/home.dart" are plain
// files.
bool AiComposerSlashCatalog::_isPagePath(const QString &path)
{
    return path == QLatin1String("index.html") ||
           (path.startsWith(QLatin1String("lib/view/")) && path.endsWith(QLatin1String("_view.dart")));
}

QString AiComposerSlashCatalog::_basename(const QString &path)
{
    const QString normalized = ProjectDiskSyncHelper::normalizePath(path);
    // Without a slash lastIndexOf gives -1, so mid(0) returns the whole name. For "lib/main.dart"
    // the slash is at 3 and mid(4) gives "main.dart".
    return normalized.mid(normalized.lastIndexOf(QLatin1Char('/')) + 1);
}

// Keeps the order of first appearance and drops blank entries.
QStringList AiComposerSlashCatalog::_normalizeUniquePaths(const QStringList &paths,
                                                          const std::optional<QString> &projectRoot,
                                                          const QStringList &knownPaths)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &raw : paths) {
        const QString path = raw.trimmed();
        if (path.isEmpty())
            continue;
        // Plain normalisation is only the fallback for a path that the resolver gives no answer
        // for.
        const QString resolved = appContainer().port<ProjectFiles>().resolveProjectRelativePath(path, projectRoot, knownPaths)
                                     .value_or(ProjectDiskSyncHelper::normalizePath(path));
        // Duplicates are judged on the resolved form, so two spellings of one file leave a single
        // entry. Item ids are built from these paths and would repeat otherwise.
        if (resolved.isEmpty() || seen.contains(resolved))
            continue;
        seen.insert(resolved);
        out.append(resolved);
    }
    return out;
}

// A missing or blank path gives no value, but a path that resolves to an empty string comes back
// as a present, empty one. That is why keyOf passes the result through nonEmptyText.
std::optional<QString> AiComposerSlashCatalog::_normalizeOptionalPath(const std::optional<QString> &path,
                                                                      const QStringList &knownPaths,
                                                                      const std::optional<QString> &projectRoot)
{
    if (!path || path->trimmed().isEmpty())
        return std::nullopt;
    const QString trimmed = path->trimmed();
    return appContainer().port<ProjectFiles>().resolveProjectRelativePath(trimmed, projectRoot, knownPaths)
        .value_or(ProjectDiskSyncHelper::normalizePath(trimmed));
}

QList<AiComposerSlashItem> AiComposerSlashCatalog::build(const AiComposerSlashCatalogInput &in) const
{
    // Has to come first, since the active file and the tabs are resolved against this list.
    const QStringList P = _normalizeUniquePaths(in.projectPaths, in.projectRoot);
    const std::optional<QString> A = _normalizeOptionalPath(in.activeFilePath, P, in.projectRoot);
    const QStringList T = _normalizeUniquePaths(in.openTabPaths, in.projectRoot, P);
    QHash<QString, QStringList> otherPaths;
    // No root is passed here because in.projectRoot belongs to the open project.
    for (auto it = in.otherProjectPaths.cbegin(); it != in.otherProjectPaths.cend(); ++it)
        otherPaths.insert(it.key(), _normalizeUniquePaths(it.value(), std::nullopt));
    const QString trimmedQuery = in.query.trimmed();

    // A project's files are listed if it is expanded or pinned, or if its name contains the typed
    // scope. For a project "Shop" both "sho" and "shop:cart" open it, the second through the part
    // before the colon.
    auto isExpanded = [&](const AiComposerSlashProject &project) {
        if (in.expandedOtherProjectIds.contains(project.uid) || in.pinnedProjectIds.contains(project.uid))
            return true;
        const qsizetype colon = trimmedQuery.indexOf(QLatin1Char(':'));
        const QString scope = (colon >= 0 ? trimmedQuery.left(colon) : trimmedQuery).trimmed().toLower();
        // The empty scope is ruled out first, since every name contains the empty string and a
        // bare trigger would otherwise expand all projects.
        return !scope.isEmpty() && project.name.toLower().contains(scope);
    };

    QList<AiComposerSlashItem> candidates;

    // Recent picks, their paths re-resolved against today's project.
    for (const AiComposerContextHistoryEntry &entry : m_history.recentEntries()) {
        AiComposerSlashItem item = entry.toSlashItem();
        const std::optional<QString> path = _normalizeOptionalPath(item.path, P, in.projectRoot);
        // A blank stored path is cleared here, because it normalises to no value.
        if (path != item.path)
            item.path = path;
        candidates.append(item);
    }

    if (in.trigger == QLatin1String("/")) {
        // Pinned projects, except the open one.
        if (!in.pinnedProjectIds.isEmpty()) {
            for (const AiComposerSlashProject &project : in.projects) {
                if (!in.pinnedProjectIds.contains(project.uid) || isOpenProject(project, in.projectId))
                    continue;
                // Neither this entry nor the project's "other:" entry has a path, and their ids
                // differ, so the merge keeps both.
                AiComposerSlashItem item = catalogItem(
                    QStringLiteral("pinned:") + project.uid, Category::pinnedProjects, project.name,
                    AiComposerContextInjection::projectAll(project.name), QStringLiteral("Pinned project · all files"),
                    QStringLiteral("push_pin"), {project.description, project.typeId});
                item.projectId = project.uid;
                item.projectName = project.name;
                candidates.append(item);
            }
        }

        // Project scopes.
        candidates.append(catalogItem(QStringLiteral("project:all"), Category::project,
                                      QStringLiteral("This project (all)"),
                                      QStringLiteral("Use the full project as context when responding."),
                                      QStringLiteral("Full project path index"), QStringLiteral("folder_open"), {}));
        AiComposerSlashItem active = catalogItem(
            QStringLiteral("project:active"), Category::project, QStringLiteral("Active editor file"),
            QStringLiteral("Use the active editor file as context when responding."),
            A.value_or(QStringLiteral("No file selected")), QStringLiteral("edit"), {});
        // The path gives this entry the same key as the file's own page or file entry. When both
        // match the query, the merge keeps the better-ranked one at this earlier place.
        active.path = A;
        candidates.append(active);
        candidates.append(catalogItem(
            QStringLiteral("project:tabs"), Category::project, QStringLiteral("Open editor tabs"),
            QStringLiteral("Use all open editor tabs as context when responding."),
            T.isEmpty() ? QStringLiteral("No open tabs") : QString::number(T.size()) + QStringLiteral(" open"),
            QStringLiteral("tab"), T));

        // Pages, files and folders of the open project.
        QStringList pages;
        QStringList files;
        // The set drops repeats and iterates in sorted order, so folders need no sort of their
        // own.
        std::set<QString> folders;
        static const QStringList fixedFolders{QStringLiteral("lib/view/"),  QStringLiteral("lib/controller/"),
                                              QStringLiteral("lib/model/"), QStringLiteral("lib/widgets/"),
                                              QStringLiteral("lib/utils/"), QStringLiteral("src/")};
        for (const QString &path : P) {
            // A page goes into pages alone and is not repeated under files. An entry that ends in
            // a slash goes into neither list and only feeds the folder steps below.
            if (_isPagePath(path))
                pages.append(path);
            else if (!path.endsWith(QLatin1Char('/')))
                files.append(path);
            // Collects every parent folder with its trailing slash: "lib/view/home_view.dart" adds
            // "lib/" and "lib/view/". A slash in last position is passed over, so "assets/img/"
            // adds only "assets/".
            for (qsizetype slash = path.indexOf(QLatin1Char('/')); slash >= 0 && slash < path.size() - 1;
                 slash = path.indexOf(QLatin1Char('/'), slash + 1))
                folders.insert(path.left(slash + 1));
            // Covers a path that is itself one of these folders, which the walk above passes over:
            // "lib/view/" starts with itself and is added here.
            for (const QString &fixed : fixedFolders) {
                if (path.startsWith(fixed))
                    folders.insert(fixed);
            }
        }
        // P keeps the order of its input, so the lists are sorted here. The comparison goes by
        // character code, which puts "B.dart" before "a.dart".
        std::sort(pages.begin(), pages.end());
        std::sort(files.begin(), files.end());
        for (const QString &path : std::as_const(pages)) {
            AiComposerSlashItem item = catalogItem(QStringLiteral("page:") + path, Category::pages, _basename(path),
                                                   AiComposerContextInjection::file(path), path, QStringLiteral("web"),
                                                   {path, QStringLiteral("page"), QStringLiteral("screen"),
                                                    QStringLiteral("view")});
            item.path = path;
            candidates.append(item);
        }
        for (const QString &path : std::as_const(files)) {
            AiComposerSlashItem item =
                catalogItem(QStringLiteral("file:") + path, Category::files, _basename(path),
                            AiComposerContextInjection::file(path), path, QStringLiteral("description"), {path});
            item.path = path;
            candidates.append(item);
        }
        for (const QString &folder : folders) {
            AiComposerSlashItem item = catalogItem(QStringLiteral("folder:") + folder, Category::folders, folder,
                                                   AiComposerContextInjection::folder(folder),
                                                   QStringLiteral("Folder scope"), QStringLiteral("folder"),
                                                   {folder, QStringLiteral("folder")});
            item.path = folder;
            candidates.append(item);
        }

        // Other projects, sorted by name, optionally scoped by "Name/".
        QList<AiComposerSlashProject> others;
        for (const AiComposerSlashProject &project : in.projects) {
            if (!isOpenProject(project, in.projectId))
                others.append(project);
        }
        // Projects with equal names keep the order of in.projects.
        std::stable_sort(others.begin(), others.end(),
                         [](const AiComposerSlashProject &a, const AiComposerSlashProject &b) { return a.name < b.name; });
        const qsizetype slash = trimmedQuery.indexOf(QLatin1Char('/'));
        // For "shop/cart" the scope is "shop". Without a slash, or with nothing before it, the
        // scope is empty and no project is dropped.
        const QString scopeName = slash >= 0 ? trimmedQuery.left(slash).trimmed().toLower() : QString();
        for (const AiComposerSlashProject &project : std::as_const(others)) {
            if (!scopeName.isEmpty() && !project.name.toLower().contains(scopeName))
                continue;
            const QStringList known = otherPaths.value(project.uid);
            candidates.append(otherProjectAllItem(project, !known.isEmpty()));
            // A collapsed project still shows its whole-project entry; only its single files are
            // held back.
            if (!isExpanded(project))
                continue;
            QString q = trimmedQuery;
            // Cuts the project's name off the query when the part before the slash equals it,
            // ignoring case: for "Shop", "shop/cart" becomes "cart". A mere piece of the name is
            // left in place.
            if (slash >= 0 && q.left(slash).compare(project.name, Qt::CaseInsensitive) == 0)
                q = q.mid(slash + 1);
            q = q.toLower().trimmed();
            const QString lowerName = project.name.toLower();
            // A query found in the project's name lists all of its files, so "sho" shows
            // everything in an expanded "Shop".
            auto listed = [&](const QString &path) {
                return q.isEmpty() || path.toLower().contains(q) || _basename(path).toLower().contains(q) ||
                       lowerName.contains(q);
            };
            auto addPath = [&](const QString &path, bool page) {
                AiComposerSlashItem item = catalogItem(
                    QStringLiteral("other:") + project.uid + (page ? QStringLiteral(":page:") : QStringLiteral(":file:")) +
                        path,
                    Category::otherProjects, _basename(path),
                    QStringLiteral("Use `") + path + QStringLiteral("` from project \"") + project.name +
                        QStringLiteral("\" as context when responding."),
                    project.name + QStringLiteral(" · ") + path,
                    page ? QStringLiteral("web") : QStringLiteral("description"), {path, project.name});
                item.projectId = project.uid;
                item.projectName = project.name;
                item.path = path;
                candidates.append(item);
            };
            // Two passes put the project's pages before its other files while each group keeps the
            // order of the known paths.
            for (const QString &path : known) {
                if (_isPagePath(path) && listed(path))
                    addPath(path, true);
            }
            for (const QString &path : known) {
                if (!_isPagePath(path) && !path.endsWith(QLatin1Char('/')) && listed(path))
                    addPath(path, false);
            }
        }

        // Command templates.
        const bool web = AiAnalyzerHelper::isWebProject(in.projectTypeId);
        const QString verify = AiAnalyzerHelper::verifyCommandFor(in.projectTypeId.value_or(QString()));
        // The templates are appended last, so they are the first to go when the limit cuts the
        // list.
        candidates.append(catalogItem(QStringLiteral("cmd:multitask"), Category::commands, QStringLiteral("multitask"),
                                      QStringLiteral("1. \n2. \n3. "), QStringLiteral("Numbered task template"),
                                      QStringLiteral("checklist"), {QStringLiteral("tasks"), QStringLiteral("list")}));
        candidates.append(catalogItem(QStringLiteral("cmd:polish"), Category::commands, QStringLiteral("polish"),
                                      QStringLiteral("Polish the visual design and UX of "),
                                      QStringLiteral("UI polish request"), QStringLiteral("auto_awesome"),
                                      {QStringLiteral("design"), QStringLiteral("ui"), QStringLiteral("restyle")}));
        // The label and wording follow the project type, but the id stays the same, so the merge
        // treats both forms as one command.
        candidates.append(catalogItem(
            QStringLiteral("cmd:analyze"), Category::commands, web ? QStringLiteral("web check") : QStringLiteral("analyze"),
            QStringLiteral("Run ") + verify + QStringLiteral(" and fix any reported issues."),
            web ? QStringLiteral("Run web check and fix issues") : QStringLiteral("Run dart analyze and fix issues"),
            QStringLiteral("rule_folder"),
            {QStringLiteral("lint"), QStringLiteral("analyzer"), QStringLiteral("web"), QStringLiteral("check")}));
        candidates.append(catalogItem(QStringLiteral("cmd:comment"), Category::commands, QStringLiteral("comment"),
                                      QStringLiteral("Add comments to "), QStringLiteral("Comment-only edit template"),
                                      QStringLiteral("notes"), {QStringLiteral("docs"), QStringLiteral("comments")}));
    } else {
        // Alias items: "Project:path" scopes the list to matching projects.
        const qsizetype colon = in.query.indexOf(QLatin1Char(':'));
        // Only the first colon splits the query: "Shop: Cart" gives the project part "Shop" and
        // the path part "cart". Without a colon the whole query is the path part.
        const QString projectPart = colon >= 0 ? in.query.left(colon).trimmed() : QString();
        const QString pathPart = (colon >= 0 ? in.query.mid(colon + 1) : in.query).trimmed().toLower();
        const QString lowerProjectPart = projectPart.toLower();
        auto pathMatches = [&](const QString &path) {
            return pathPart.isEmpty() || path.toLower().contains(pathPart) || _basename(path).toLower().contains(pathPart);
        };
        const QString openName = in.projectName.value_or(QString()).trimmed().toLower();
        // The names may contain each other either way round: with "Shop" open, both "sho:" and
        // "shop app:" include it. A blank open name has to be excluded, because any typed text
        // contains the empty string.
        const bool openTakesPart = projectPart.isEmpty() ||
                                   (!openName.isEmpty() &&
                                    (openName.contains(lowerProjectPart) || lowerProjectPart.contains(openName)));
        if (openTakesPart) {
            // Pages and other files alike become file items here, in the order of P.
            for (const QString &path : P) {
                if (!pathMatches(path))
                    continue;
                AiComposerSlashItem item = catalogItem(QStringLiteral("at:current:") + path, Category::files,
                                                       QLatin1Char('@') + _basename(path),
                                                       AiComposerContextInjection::atAlias(path), path,
                                                       QStringLiteral("alternate_email"), {path});
                item.path = path;
                candidates.append(item);
            }
        }
        for (const AiComposerSlashProject &project : in.projects) {
            if (isOpenProject(project, in.projectId))
                continue;
            // Unlike the open project, another project matches one way only: its name must contain
            // the typed part.
            if (!projectPart.isEmpty() && !project.name.toLower().contains(lowerProjectPart))
                continue;
            const QStringList known = otherPaths.value(project.uid);
            // Added whatever the path part says; the query filter below decides whether it stays.
            candidates.append(otherProjectAllItem(project, !known.isEmpty()));
            if (!isExpanded(project))
                continue;
            for (const QString &path : known) {
                if (!pathMatches(path))
                    continue;
                // The alias is given the project's name, which the open project's items above
                // leave out.
                AiComposerSlashItem item = catalogItem(
                    QStringLiteral("at:") + project.uid + QLatin1Char(':') + path, Category::otherProjects,
                    _basename(path), AiComposerContextInjection::atAlias(path, project.name),
                    project.name + QStringLiteral(" · ") + path, QStringLiteral("alternate_email"),
                    {project.name, path});
                item.projectId = project.uid;
                item.projectName = project.name;
                item.path = path;
                candidates.append(item);
            }
        }
    }

    // A scoped query ("Project:path" after "@", "Project/path" after "/")
    // names its project in the part before the separator, which the lists
    // above already applied; its items are matched by the path part, since
    // no item's text holds the separator.
    const bool atTrigger = in.trigger == QLatin1String("@");
    const qsizetype atColon = in.query.indexOf(QLatin1Char(':'));
    const qsizetype scopeSlash = trimmedQuery.indexOf(QLatin1Char('/'));
    // A slash in first position, or with only blanks before it, names no project, so such a query
    // is matched whole.
    const bool slashScoped = !atTrigger && scopeSlash > 0 && !trimmedQuery.left(scopeSlash).trimmed().isEmpty();
    auto queryFor = [&](const AiComposerSlashItem &item) {
        if (atTrigger && atColon >= 0)
            return in.query.mid(atColon + 1);
        // For "shop/cart" other projects' items are tested against "cart", while the remaining
        // categories still get the full text. A query like "lib/main" can thus be tried whole on
        // the open project's paths.
        if (slashScoped && item.category == Category::otherProjects)
            return trimmedQuery.mid(scopeSlash + 1);
        return in.query;
    };
    QList<AiComposerSlashItem> matching;
    for (const AiComposerSlashItem &item : std::as_const(candidates)) {
        // Filtering comes before the merge, so an item that fails the query cannot displace one
        // that matches.
        if (item.matchesQuery(queryFor(item)))
            matching.append(item);
    }

    // A "/" query gets baseLimit even when text has been typed; the other two limits apply to "@"
    // only.
    const int limit = atTrigger && atColon >= 0           ? scopedLimit
                      : atTrigger && !trimmedQuery.isEmpty() ? queryLimit
                                                             : baseLimit;

    // One item per key: the lower category rank wins, at the key's first place.
    auto keyOf = [&](const AiComposerSlashItem &item) {
        const std::optional<QString> p = nonEmptyText(_normalizeOptionalPath(item.path, P, in.projectRoot));
        if (!p)
            return QStringLiteral("id:") + item.id;
        // The project id keeps equal paths apart: "lib/main.dart" in projects a and b gives
        // "other:a:lib/main.dart" and "other:b:lib/main.dart", while the open project's file has
        // "path:lib/main.dart".
        if (item.category == Category::otherProjects && item.projectId && !item.projectId->isEmpty())
            return QStringLiteral("other:") + *item.projectId + QLatin1Char(':') + *p;
        return QStringLiteral("path:") + *p;
    };
    // The hash has no order of its own, so the keys are also listed as first seen and the result
    // is read back through that list.
    QStringList order;
    QHash<QString, AiComposerSlashItem> kept;
    for (const AiComposerSlashItem &item : std::as_const(matching)) {
        const QString key = keyOf(item);
        const auto it = kept.constFind(key);
        if (it == kept.constEnd()) {
            order.append(key);
            kept.insert(key, item);
        } else if (catalogRank(item.category) < catalogRank(it->category)) {
            // Replaces the item but leaves order alone. If a recent pick (6) came first and the
            // same path turns up as a file (1), the file item takes over the pick's place. On
            // equal rank the earlier item stays.
            kept.insert(key, item);
        }
    }
    QList<AiComposerSlashItem> out;
    for (const QString &key : std::as_const(order)) {
        // The limit counts merged items. Cutting before the merge would let duplicates use up
        // places and could lose a better-ranked item further down.
        if (out.size() >= limit)
            break;
        out.append(kept.value(key));
    }
    return out;
}

} // namespace orvane
