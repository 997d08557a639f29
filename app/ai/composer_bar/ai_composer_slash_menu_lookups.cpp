/*
 * Supplies the slash menu's lookups as a set of plain functions bound to one environment. Member
 * project queries are cut down to the menu's own project type, and the paths of other projects
 * come from first resolving their roots and then listing them. The open project's listing goes
 * through the disk read cache: one function tells whether to ask, the other asks, and both share a
 * note of the last failure so that the same request is not repeated.
 */
#include "app/ai/composer_bar/ai_composer_slash_menu_lookups.h"

#include "app/ai/composer/ai_composer_context_history.h"
#include "app/ai/composer/ai_composer_other_project_paths_helper.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/core/log.h"
#include "app/project/member_projects_firestore_helper.h"
#include "app/project/project_disk_read_cache.h"

#include <memory>

namespace orvane {
namespace {

QList<AiComposerSlashProject> slashLookupProjects(const QList<ProjectModel> &models)
{
    QList<AiComposerSlashProject> projects;
    projects.reserve(models.size());
    for (const ProjectModel &model : models)
        projects.append({model.uid, model.name, model.description, model.typeId});
    return projects;
}

// Arguments are taken by value because the coroutine still needs them after the caller has moved
// on.
QCoro::Task<QList<AiComposerSlashProject>> slashLookupByIds(QString userId, QStringList ids)
{
    QCoro::Task<QList<ProjectModel>> fetching = MemberProjectsFirestoreHelper::fetchProjectsByIds(userId, ids);
    const QList<ProjectModel> models = co_await std::move(fetching);
    QList<AiComposerSlashProject> projects = slashLookupProjects(models);
    co_return projects;
}

// Only the page that comes back is used; no further page is requested, so a broad prefix may leave
// matches out.
QCoro::Task<QList<AiComposerSlashProject>> slashLookupByPrefix(QString userId, QString prefix)
{
    QCoro::Task<MemberProjectsPageResult> searching = MemberProjectsFirestoreHelper::searchByNamePrefix(userId, prefix);
    const MemberProjectsPageResult page = co_await std::move(searching);
    QList<AiComposerSlashProject> projects = slashLookupProjects(page.projects);
    co_return projects;
}

// The two steps are chained by project id: ids to roots, then roots to path lists under the same
// ids. A project for which no root was resolved therefore has no list.
QCoro::Task<QMap<QString, QStringList>> slashLookupOtherPaths(std::optional<QString> openProjectId, QString userId,
                                                             QList<AiComposerSlashProject> others)
{
    QCoro::Task<QMap<QString, QString>> resolving =
        AiComposerOtherProjectPathsHelper::resolveRoots(openProjectId, userId, others);
    const QMap<QString, QString> roots = co_await std::move(resolving);
    QCoro::Task<QMap<QString, QStringList>> listing = AiComposerOtherProjectPathsHelper::listPathsForRoots(roots);
    QMap<QString, QStringList> paths = co_await std::move(listing);
    co_return paths;
}

// The root and disk revision whose listing last failed: asked again only
// once one of them changes, not on every appearance of the menu.
struct SlashLookupFailedKey {
    QString root;
    // The initial key blocks nothing, since needsProjectPaths() turns away an empty root before it
    // looks at the key.
    qint64 revision = -1;
};

// The listing itself is dropped, because callers read it from the cache. Failures are caught here
// so that the waiting menu carries on and can clear its loading state. They are noted under the
// revision and root that were asked for, even if the project has changed during the wait.
QCoro::Task<void> slashLookupListProject(qint64 revision, QString root, std::shared_ptr<SlashLookupFailedKey> failed)
{
    try {
        QCoro::Task<QStringList> listing = ProjectDiskReadCache::diskPaths(revision, root);
        co_await std::move(listing);
    } catch (...) {
        failed->root = root;
        failed->revision = revision;
        log(QStringLiteral("AiComposerSlashMenuLookups.loadProjectPaths: the project could not be listed"));
    }
}

} // namespace

bool AiComposerSlashMenuLookups::isComplete() const
{
    // needsProjectPaths and loadProjectPaths are left out on purpose of the count: the menu tests
    // those two itself before using them.
    return userId && openProjectId && pinnedProjectIds && togglePinnedProject && fetchProjectsByIds &&
           searchByNamePrefix && loadOtherProjectPaths;
}

AiComposerSlashMenuLookups AiComposerSlashMenuLookups::standard(const AiAssistantEnvironment &environment)
{
    // The functions keep the address, not a copy, so the environment must outlive the returned set
    // and its copies, including those held by lookups still running.
    const AiAssistantEnvironment *env = &environment;
    AiComposerSlashMenuLookups lookups;
    lookups.userId = [env] { return env->signedInUserId(); };
    lookups.openProjectId = [env] { return env->openProjectId(); };
    lookups.pinnedProjectIds = [] { return AiComposerContextHistory::instance().pinnedProjectIds(); };
    lookups.togglePinnedProject = [](const QString &id) { AiComposerContextHistory::instance().togglePinnedProject(id); };
    lookups.fetchProjectsByIds = slashLookupByIds;
    lookups.searchByNamePrefix = slashLookupByPrefix;
    lookups.loadOtherProjectPaths = slashLookupOtherPaths;
    // Shared ownership lets both functions below, copies of the set and a running listing see the
    // same note.
    auto failed = std::make_shared<SlashLookupFailedKey>();
    // Whatever the cache still shows of an older listing (the one before a
    // save, a new file or an agent's edit), the current one is asked for:
    // the menu offers the project's files, not the ones already known.
    lookups.needsProjectPaths = [env, failed] {
        const AiIdePort &ide = env->ide();
        const QString root = ide.projectRoot().value_or(QString()).trimmed();
        if (root.isEmpty())
            return false;
        const qint64 revision = ide.diskRevision();
        // After a failure at revision 7 the answer stays false for that root until the revision
        // becomes 8 or another project is opened.
        if (failed->root == root && failed->revision == revision)
            return false;
        return !ProjectDiskReadCache::holdsDiskPaths(revision, root);
    };
    lookups.loadProjectPaths = [env, failed] {
        const AiIdePort &ide = env->ide();
        // Root and revision are read afresh at the call. The root is trimmed just as in
        // needsProjectPaths(), otherwise a noted failure would not match there.
        return slashLookupListProject(ide.diskRevision(), ide.projectRoot().value_or(QString()).trimmed(), failed);
    };
    return lookups;
}

} // namespace orvane
