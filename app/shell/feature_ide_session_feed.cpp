#include "app/shell/feature_ide_session_feed.h"

#include "app/account/controller_account.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/app_container.h"
#include "app/ide/controller_ide_settings.h"
#include "app/ide/ide_cloud_auto_save_helper.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/ide/session/controller_project_editor_lock.h"
#include "app/project/controller_project.h"

namespace orvane {
namespace {

std::optional<QString> signedInMemberId()
{
    const std::optional<UserModel> &user = appContainer().read<ControllerAccount>().user();
    if (!user || !user->userProvider || user->userProvider->uid.trimmed().isEmpty())
        return std::nullopt;
    return user->userProvider->uid.trimmed();
}

ControllerIdeSession &ideSession() { return appContainer().read<ControllerIdeSession>(); }
ControllerProjectEditorLock &editorLock() { return appContainer().read<ControllerProjectEditorLock>(); }

} // namespace

std::optional<QString> FeatureAiIdePort::projectRoot() const { return ideSession().projectRoot(); }
QStringList FeatureAiIdePort::openFilePaths() const { return ideSession().openFilePaths(); }
std::optional<QString> FeatureAiIdePort::activeFilePath() const { return ideSession().activeFilePath(); }
bool FeatureAiIdePort::localDiskIsSourceOfTruth() const { return ideSession().localDiskIsSourceOfTruth(); }
qint64 FeatureAiIdePort::diskRevision() const { return ideSession().diskRevision(); }
QMap<QString, QString> FeatureAiIdePort::aiDiffBaselinesSnapshot() const { return ideSession().aiDiffBaselinesSnapshot(); }

bool FeatureAiIdePort::removeAiDiffBaselineAndReviewPair(const QString &path)
{
    return ideSession().dismissAiDiff(path);
}

void FeatureAiIdePort::suppressDiskWatchForPath(const QString &path) { ideSession().suppressDiskWatchForPath(path); }

void FeatureAiIdePort::notifyLocalDiskWrite(const QString &relativePath)
{
    ideSession().notifyLocalDiskWrite(relativePath);
}

std::optional<QString> FeatureAiIdePort::editorLockMemberId() const { return editorLock().memberId(); }
ProjectRole FeatureAiIdePort::editorLockRole() const { return editorLock().role(); }
bool FeatureAiIdePort::editorLockIsSupportSession() const { return editorLock().openedAsSupport(); }
bool FeatureAiIdePort::isCloudAutoSaveEnabled() const { return IdeCloudAutoSaveHelper::isEnabled(); }
bool FeatureAiIdePort::isDesignSurface() const { return appContainer().read<ControllerIdeSettings>().isDesignWorkbench(); }

void FeatureIdeSessionFeed::syncEditorLock()
{
    ControllerProjectEditorLock &lock = appContainer().read<ControllerProjectEditorLock>();
    const ControllerProject &projects = appContainer().read<ControllerProject>();
    const std::optional<ProjectModel> &project = projects.project();
    if (!project) {
        if (lock.projectId())
            lock.stopSession();
        return;
    }
    const std::optional<QString> member = signedInMemberId();
    const ProjectRole role = member ? project->roleForMember(*member) : ProjectRole::view;
    // Every notification of the project or account passes here; only a
    // change of what the lock holds restarts its session.
    if (lock.projectId() == project->uid && lock.memberId() == member && lock.role() == role &&
        lock.openedAsSupport() == projects.isOpenedAsSupport())
        return;
    lock.startSession(member, *project, projects.isOpenedAsSupport());
}

void FeatureIdeSessionFeed::install()
{
    ideSession().setAssistant([]() -> ControllerAiAssistant & { return appContainer().read<ControllerAiAssistant>(); });
    ControllerProjectEditorLock &lock = appContainer().read<ControllerProjectEditorLock>();
    // The lock is the context: installing again replaces nothing it owns,
    // so the old connections go first.
    QObject::disconnect(&appContainer().read<ControllerProject>(), nullptr, &lock, nullptr);
    QObject::disconnect(&appContainer().read<ControllerAccount>(), nullptr, &lock, nullptr);
    QObject::connect(&appContainer().read<ControllerProject>(), &ChangeNotifier::changed, &lock,
                     [] { syncEditorLock(); });
    QObject::connect(&appContainer().read<ControllerAccount>(), &ChangeNotifier::changed, &lock,
                     [] { syncEditorLock(); });
    syncEditorLock();
}

} // namespace orvane
