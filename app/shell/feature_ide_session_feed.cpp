/*
 * Passes the assistant's questions and commands on to the IDE controllers, and wires the session,
 * the project explorer and the editor lock to the rest of the program. The port methods hold no
 * state of their own: they look up a controller in the app container on each call and return its
 * answer, so what they report is the state at that moment. FeatureIdeSessionFeed::install() fills
 * the session's and explorer's slots, then connects project and account changes to
 * syncEditorLock(), which works out from both whether the lock must start, restart or stop.
 * Running install() again drops its earlier signal connections before making new ones.
 */
#include "app/shell/feature_ide_session_feed.h"

#include "app/account/controller_account.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/app_container.h"
#include "app/core/log.h"
#include "app/ide/controller_debug.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/ide_cloud_auto_save_helper.h"
#include "app/ide/ide_missing_file_notice_helper.h"
#include "app/ide/explorer/project_explorer_session_services.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/session/ide_app_version_history_link.h"
#include "app/ide/session/ide_session_services.h"
#include "app/ide/session/controller_project_editor_lock.h"
#include "app/project/controller_project.h"
#include "app/project/files/project_explorer_services.h"
#include "app/project/project_disk_read_cache.h"

namespace orvane {
namespace {

// Yields the trimmed uid, so " u1 " becomes "u1". No user, a user without provider data and a uid
// of blanks only all give nullopt, so callers need one test for "nobody signed in" and never meet
// an empty id.
std::optional<QString> signedInMemberId()
{
    const std::optional<UserModel> &user = appContainer().read<ControllerAccount>().user();
    if (!user || !user->userProvider || user->userProvider->uid.trimmed().isEmpty())
        return std::nullopt;
    return user->userProvider->uid.trimmed();
}

// Looked up on each call instead of being kept in a pointer, so nothing here has to know when the
// container creates or replaces the controller.
ControllerIdeSession &ideSession() { return appContainer().read<ControllerIdeSession>(); }
ControllerProjectEditorLock &editorLock() { return appContainer().read<ControllerProjectEditorLock>(); }

} // namespace

std::optional<QString> FeatureAiIdePort::projectRoot() const { return ideSession().projectRoot(); }
QStringList FeatureAiIdePort::openFilePaths() const { return ideSession().openFilePaths(); }
std::optional<QString> FeatureAiIdePort::activeFilePath() const { return ideSession().activeFilePath(); }
bool FeatureAiIdePort::localDiskIsSourceOfTruth() const { return ideSession().localDiskIsSourceOfTruth(); }
qint64 FeatureAiIdePort::diskRevision() const { return ideSession().diskRevision(); }
QMap<QString, QString> FeatureAiIdePort::aiDiffBaselinesSnapshot() const { return ideSession().aiDiffBaselinesSnapshot(); }

// Makes the same session call as dismissAiDiff() below, but hands its bool result back to the
// caller.
bool FeatureAiIdePort::removeAiDiffBaselineAndReviewPair(const QString &path)
{
    return ideSession().dismissAiDiff(path);
}

void FeatureAiIdePort::suppressDiskWatchForPath(const QString &path) { ideSession().suppressDiskWatchForPath(path); }

void FeatureAiIdePort::notifyLocalDiskWrite(const QString &relativePath)
{
    ideSession().notifyLocalDiskWrite(relativePath);
}

void FeatureAiIdePort::noteExternalAgentFileWrite(const QStringList &paths)
{
    ideSession().noteExternalAgentFileWrite(paths);
}

void FeatureAiIdePort::flushPendingDiskRevisionNotify() { ideSession().flushPendingDiskRevisionNotify(); }

// The session is both sender and context, so the connection does not end with the caller's own
// objects. Whatever onChange captures must stay valid until the returned Subscription has run its
// disconnect or the session is destroyed.
Subscription FeatureAiIdePort::watchSession(std::function<void()> onChange)
{
    const QMetaObject::Connection connection =
        QObject::connect(&ideSession(), &ControllerIdeSession::changed, &ideSession(), std::move(onChange));
    return Subscription([connection] { QObject::disconnect(connection); });
}

QString FeatureAiIdePort::resolveEditorRelativePath(const QString &path) const
{
    return ideSession().resolveEditorRelativePath(path);
}

void FeatureAiIdePort::openChatMermaidPreview(const QString &source) { ideSession().openChatMermaidPreview(source); }
std::optional<QString> FeatureAiIdePort::chatMermaidPreviewSourceForPath(const QString &path) const
{
    return ideSession().chatMermaidPreviewSourceForPath(path);
}
void FeatureAiIdePort::closeFile(const QString &path) { ideSession().closeFile(path); }

// Decided by the name alone, without asking the session or the disk. The path is normalized first
// and the prefix includes the slash: a normalized "__orvane_chat_mermaid__/a" is virtual, while
// "src/__orvane_chat_mermaid__/a" is not, because the folder must come first.
bool FeatureAiIdePort::isVirtualEditorPath(const QString &path) const
{
    return ControllerIdeSession::normalizePath(path).startsWith(QStringLiteral("__orvane_chat_mermaid__/"));
}

std::optional<QString> FeatureAiIdePort::syncedCleanContentForPath(const QString &path) const
{
    return ideSession().syncedCleanContentForPath(path);
}

void FeatureAiIdePort::setSyncedCleanContent(const QString &path, const QString &text)
{
    ideSession().setSyncedCleanContent(path, text);
}

std::optional<QString> FeatureAiIdePort::aiDiffBaselineForPath(const QString &path) const
{
    return ideSession().aiDiffBaselineForPath(path);
}

bool FeatureAiIdePort::hasPendingAiDiffReview(const QString &path) const
{
    return ideSession().hasPendingAiDiffReview(path);
}

std::optional<QString> FeatureAiIdePort::openFileContentSeedForPath(const QString &path) const
{
    return ideSession().openFileContentSeedForPath(path);
}

std::optional<QString> FeatureAiIdePort::editedContentForPath(const QString &path) const
{
    return ideSession().editedContentForPath(path);
}

bool FeatureAiIdePort::isDiffReviewOpen(const QString &path) const { return ideSession().isDiffReviewOpen(path); }

void FeatureAiIdePort::setAiDiffBaseline(const QString &path, const QString &baseline)
{
    ideSession().setAiDiffBaseline(path, baseline);
}

// The text after the change comes before the text from before it. Both are QStrings, so swapping
// them would still compile and show the diff the wrong way round.
void FeatureAiIdePort::setAiDiffReviewDisplayPair(int changedLineCount, const QString &after, const QString &before,
                                                  const QString &path)
{
    ideSession().setAiDiffReviewDisplayPair(changedLineCount, after, before, path);
}

void FeatureAiIdePort::clearAiDiffReviewDisplayPair(const QString &path)
{
    ideSession().clearAiDiffReviewDisplayPair(path);
}

void FeatureAiIdePort::clearDiffReview(const QString &path) { ideSession().clearDiffReview(path); }
void FeatureAiIdePort::clearOpenFileContentSeed(const QString &path) { ideSession().clearOpenFileContentSeed(path); }
void FeatureAiIdePort::dismissAiDiff(const QString &path) { ideSession().dismissAiDiff(path); }

// Takes the text first and the path second, the reverse of setSyncedCleanContent(); the compiler
// cannot tell the two strings apart.
void FeatureAiIdePort::seedOpenFileContent(const QString &text, const QString &path)
{
    ideSession().seedOpenFileContent(text, path);
}

void FeatureAiIdePort::clearPendingDiskSave(const QString &path) { ideSession().clearPendingDiskSave(path); }
void FeatureAiIdePort::openDiffReview(const QString &path) { ideSession().openDiffReview(path); }
void FeatureAiIdePort::openFile(const QString &path) { ideSession().openFile(path); }

void FeatureAiIdePort::openFileAtLine(const QString &path, int line, int column)
{
    ideSession().openFileAtLine(path, line, column);
}

void FeatureAiIdePort::revealPathInExplorer(const QString &path) { ideSession().revealPathInExplorer(path); }

// Changes the workbench surface in the IDE settings, the same object that isDesignSurface() and
// watchDesignSurface() read, and does not go through the session.
void FeatureAiIdePort::revealDev()
{
    appContainer().read<ControllerIdeSettings>().setWorkbenchSurface(WorkbenchSurface::dev);
}

void FeatureAiIdePort::showMissingFileNotice(QWidget *context, const QString &path)
{
    IdeMissingFileNoticeHelper::show(context, path);
}

// This and the next two answers come from the lock as syncEditorLock() last left it, not directly
// from the account or project. They change only once the lock's session has been started again or
// stopped.
std::optional<QString> FeatureAiIdePort::editorLockMemberId() const { return editorLock().memberId(); }
ProjectRole FeatureAiIdePort::editorLockRole() const { return editorLock().role(); }
bool FeatureAiIdePort::editorLockIsSupportSession() const { return editorLock().openedAsSupport(); }
bool FeatureAiIdePort::isCloudAutoSaveEnabled() const { return IdeCloudAutoSaveHelper::isEnabled(); }
bool FeatureAiIdePort::isDesignSurface() const { return appContainer().read<ControllerIdeSettings>().isDesignWorkbench(); }

// Calls onChange only when the design surface is entered or left. The value at subscription time
// is the starting point and is not reported, so a caller that needs it reads isDesignSurface()
// itself.
Subscription FeatureAiIdePort::watchDesignSurface(std::function<void()> onChange)
{
    ControllerIdeSettings &settings = appContainer().read<ControllerIdeSettings>();
    // The settings change for many reasons; only a switch of surface is passed on.
    auto shown = std::make_shared<bool>(settings.isDesignWorkbench());
    // The last value sits behind a shared pointer because a lambda that is not mutable cannot
    // change a bool it captured by copy. Starting from true, a change that still reads true is
    // dropped, and one that reads false is stored and passed on. It is stored before onChange
    // runs, so a further settings change made inside the callback is compared with the new value.
    const QMetaObject::Connection connection =
        QObject::connect(&settings, &ControllerIdeSettings::changed, &settings, [&settings, shown, onChange] {
            if (settings.isDesignWorkbench() == *shown)
                return;
            *shown = settings.isDesignWorkbench();
            onChange();
        });
    return Subscription([connection] { QObject::disconnect(connection); });
}

// The editor placeholder keeps the assistant at its right edge and cannot
// collapse it; the workbench that lays out both zones brings both.
bool FeatureAiIdePort::aiPanelOnLeft() const { return false; }

void FeatureAiIdePort::invalidateProjectDiskReadCache() { ProjectDiskReadCache::invalidate(ideSession().projectRoot()); }
void FeatureAiIdePort::reloadPathsFromDisk(const QStringList &paths) { ideSession().reloadPathsFromDisk(paths); }
void FeatureAiIdePort::notifyProjectTreeChanged(const QStringList &paths)
{
    ideSession().notifyProjectTreeChanged(paths);
}
// The debugger reports no preview builds until the run surfaces arrive.
bool FeatureAiIdePort::isPreviewBuildStarting() const { return false; }
QString FeatureAiIdePort::debugSessionEvidenceSection() const
{
    return appContainer().read<ControllerDebug>().agentSessionEvidenceSection();
}

// Leaves the panel as it is. The static flag lasts for the whole run, so repeated toggles write
// one log line, not one per click.
void FeatureAiIdePort::toggleAiPanelCollapsed()
{
    static bool logged = false;
    if (!logged) {
        logged = true;
        log(QStringLiteral("The assistant panel cannot be collapsed until the workbench hosts it."));
    }
}

// Brings the lock in line with the current project and account. It reads everything afresh and
// takes no arguments, so either signal can trigger it, in any order and as often as it likes.
void FeatureIdeSessionFeed::syncEditorLock()
{
    ControllerProjectEditorLock &lock = appContainer().read<ControllerProjectEditorLock>();
    const ControllerProject &projects = appContainer().read<ControllerProject>();
    const std::optional<ProjectModel> &project = projects.project();
    if (!project) {
        // Without a project the lock is stopped only if it still holds one, so account changes
        // while nothing is open do not stop it again and again.
        if (lock.projectId())
            lock.stopSession();
        return;
    }
    const std::optional<QString> member = signedInMemberId();
    // With nobody signed in there is no id to look up in the project, so the role falls back to
    // view.
    const ProjectRole role = member ? project->roleForMember(*member) : ProjectRole::view;
    const std::optional<UserModel> &user = appContainer().read<ControllerAccount>().user();
    const UserRole userRole = user ? user->userRole : UserRole::member;
    // Support staff status needs a usable member id as well as a fitting user role; a user whose
    // uid is blank does not count here.
    const bool supportStaff = member && ControllerProjectEditorLock::isSupportStaffRole(userRole);
    // Every notification of the project or account passes here; only a
    // change of what the lock holds restarts its session.
    if (lock.projectId() == project->uid && lock.memberId() == member && lock.role() == role &&
        lock.openedAsSupport() == projects.isOpenedAsSupport() && lock.supportStaff() == supportStaff)
        return;
    // Reached when at least one of the five compared values differs, for example when the same
    // member's role in the same project changes. A project change that touches none of them does
    // not get here, so a new value the lock is to depend on must also join the comparison above.
    lock.startSession(member, *project, projects.isOpenedAsSupport(), userRole);
}

void FeatureIdeSessionFeed::install()
{
    // Hands over a function instead of the controller, so the assistant is looked up when the
    // session asks for it and not during start-up.
    ideSession().setAssistant([]() -> ControllerAiAssistant & { return appContainer().read<ControllerAiAssistant>(); });
    // The session receives the address of this object, so it must outlive the call. Being static,
    // it is also the same object when install() runs again.
    static IdeAppVersionHistoryLink versionHistory;
    ideSession().setVersionHistory(&versionHistory);
    IdeSessionServices::install(ideSession(), appContainer().read<ControllerProject>());
    ProjectExplorerServices &explorer = ProjectExplorerServices::installed();
    explorer.flushPendingDiskSavesUnder = [](const QString &oldPath) {
        return ideSession().flushPendingDiskSavesUnder(oldPath);
    };
    // The slot receives the new path first, while the session expects the old one first, so the
    // arguments are crossed on purpose. Moving "lib/a" to "lib/b" arrives as ("lib/b", "lib/a")
    // and goes on as ("lib/a", "lib/b").
    explorer.remapTrackedPathsWithPrefix = [](const QString &newPath, const QString &oldPath) {
        ideSession().remapTrackedPathsWithPrefix(oldPath, newPath);
    };
    explorer.closeDeletedPath = [](const QString &path) { ideSession().closeDeletedPath(path); };
    ProjectExplorerSessionServices::install(ideSession(), appContainer().read<ControllerProjectEditorLock>());
    ControllerIdeSettings &settings = appContainer().read<ControllerIdeSettings>();
    // Installing again must not tell the session twice.
    QObject::disconnect(&settings, &ControllerIdeSettings::cloudAutoSaveSwitched, nullptr, nullptr);
    // Switching cloud auto-save on resumes the editor's pending debounce, and switching it off
    // cancels it. The disconnect above removes every connection to this signal, whoever made it,
    // so another listener has to connect after install().
    QObject::connect(&settings, &ControllerIdeSettings::cloudAutoSaveSwitched, &settings, [](bool enabled) {
        if (enabled)
            IdeCloudAutoSaveHelper::resumePendingEditorDebounce();
        else
            IdeCloudAutoSaveHelper::cancelPendingEditorDebounce();
    });
    ControllerProjectEditorLock &lock = appContainer().read<ControllerProjectEditorLock>();
    // The lock is the context: installing again replaces nothing it owns,
    // so the old connections go first.
    QObject::disconnect(&appContainer().read<ControllerProject>(), nullptr, &lock, nullptr);
    // A connected lambda cannot be named in a later disconnect, so the pair of sender and lock
    // identifies the old connections. This covers every signal from the project or account
    // controller whose receiver is the lock, not just the two made below.
    QObject::disconnect(&appContainer().read<ControllerAccount>(), nullptr, &lock, nullptr);
    QObject::connect(&appContainer().read<ControllerProject>(), &ChangeNotifier::changed, &lock,
                     [] { syncEditorLock(); });
    QObject::connect(&appContainer().read<ControllerAccount>(), &ChangeNotifier::changed, &lock,
                     [] { syncEditorLock(); });
    // The connections report only later changes. This call picks up a project or user that was
    // already there when install() ran.
    syncEditorLock();
}

} // namespace orvane
