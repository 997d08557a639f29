/*
 * Keeps which skills the open project has switched on, finds its custom skill folders, and derives
 * from both the primary and addon ids a turn carries. A change to the switches goes to the members
 * first, then to storage through _persistProjectSkillSettings, then into refreshEffectiveSkill,
 * which combines the enabled folders with the discovered ones. Discovery of a local root runs on a
 * worker, so its result is applied only while its generation and root are still current. Import
 * and removal suspend during disk work; after it they look at m_alive and the open project id
 * before they go on.
 */
#include "app/ai/controller/ai_assistant_skills.h"

#include "app/ai/composer/ai_custom_skill_helper.h"
#include "app/ai/composer/ai_skill_auto_info.h"
#include "app/ai/composer/orvane_cursor_skill_sync_helper.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_assistant_tools_core.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/ai/model/ai_skill_catalog.h"
#include "app/core/errors.h"
#include "app/core/file_jobs.h"
#include "app/core/spawn.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/get_storage_helper.h"

namespace orvane {
namespace {

const QString kSkillsViewOnly = QStringLiteral("You are in view-only mode. Request edit access from the banner above.");

QString skillsTrimmedRoot(const std::optional<QString> &root) { return root.value_or(QString()).trimmed(); }

// Relative to the project root: folder "lint" gives ".cursor/skills/lint/SKILL.md", the path
// _noteSkillFileWritten reports to the IDE.
QString skillsFileRelativePath(const QString &folderName)
{
    return QStringLiteral(".cursor/skills/") + folderName + QStringLiteral("/SKILL.md");
}

// What a discovery on a worker found, and why the scrub before it failed.
struct SkillsDiscoveryOutcome {
    QList<AiCustomSkill> skills;
    std::optional<QString> scrubError;
};

// Takes only the root and returns what it learns by value, since it runs on a worker. The two
// steps fail separately: a scrub that throws is kept as text for the caller to log, and the
// discovery still runs.
SkillsDiscoveryOutcome skillsScrubAndDiscover(const QString &root)
{
    SkillsDiscoveryOutcome outcome;
    // The agent service's scrub is this helper (and nothing for a cloud
    // root); called here directly so the worker holds nothing of the
    // controller.
    try {
        OrvaneCursorSkillSyncHelper::scrubLegacyProjectArtifacts(root);
    } catch (...) {
        outcome.scrubError = errorText(std::current_exception());
    }
    try {
        outcome.skills = AiCustomSkillHelper::discover(root);
    } catch (...) {
        // An unreadable skills folder holds no skills.
    }
    return outcome;
}

} // namespace

// Only references are kept, so the four objects passed in have to outlive this one.
AiAssistantSkills::AiAssistantSkills(AiAssistantCore &core, AiAssistantToolsCore &toolsCore,
                                     const AiAssistantEnvironment &environment, GetStorageHelper &storage)
    : m_core(core), m_toolsCore(toolsCore), m_environment(environment), m_storage(storage)
{
}

AiAssistantSkills::~AiAssistantSkills() = default;

// ---- Effective skills -------------------------------------------------------------------

void AiAssistantSkills::refreshEffectiveSkill(bool notify)
{
    // The primary id stays unset when the standards are off or no project is open; the assignment
    // further down then clears an earlier one. Enabled custom skills can still become addons in
    // that case.
    std::optional<QString> primary;
    QStringList addons;
    if (_orvaneSkillEnabled && canOpenSkillMenu()) {
        const QString typeId = m_environment.openProjectTypeId().value_or(QString());
        const QString primaryId = AiSkillCatalog::primarySkillIdForProject(typeId);
        if (!primaryId.isEmpty())
            primary = primaryId;
        addons = AiSkillCatalog::defaultAddonSkillIdsForProject(typeId);
    }
    // An enabled folder counts only if its id was also discovered. With folders a and b enabled
    // and only b found, just b's id is appended, after the built-in addons and in the order of
    // enabling.
    QSet<QString> discoveredIds;
    for (const AiCustomSkill &skill : _discoveredCustomSkills)
        discoveredIds.insert(skill.id);
    for (const QString &folder : _enabledCustomSkillFolderIds) {
        const QString id = AiCustomSkillHelper::toSkillId(folder);
        if (discoveredIds.contains(id))
            addons.append(id);
    }
    // The addons are compared in order, so a mere reordering counts as a change. An equal result
    // leaves the context caches alone and notifies nobody, even when notify is true.
    if (primary == _effectivePrimarySkillId && AiAssistantCore::_listEqualsOrdered(addons, _effectiveAddonSkillIds))
        return;
    _effectivePrimarySkillId = primary;
    _effectiveAddonSkillIds = addons;
    // Invalidated after both members are assigned, so a context rebuilt from here on reads the new
    // ids.
    m_toolsCore._invalidateContextCaches();
    if (notify)
        m_core._notifyUi();
}

QSet<QString> AiAssistantSkills::enabledCustomSkillFolderIds() const
{
    return QSet<QString>(_enabledCustomSkillFolderIds.cbegin(), _enabledCustomSkillFolderIds.cend());
}

// An id that is set but empty counts as no project, the same test syncSkillsForProject and
// _persistProjectSkillSettings make.
bool AiAssistantSkills::canOpenSkillMenu() const
{
    const std::optional<QString> projectId = m_environment.openProjectId();
    return projectId && !projectId->isEmpty();
}

QString AiAssistantSkills::skillDisplayLabel() const
{
    return AiSkillAutoInfo::composerLabel(_discoveredCustomSkills, _enabledCustomSkillFolderIds,
                                          _orvaneSkillEnabled && canOpenSkillMenu(),
                                          m_environment.openProjectTypeId().value_or(QString()));
}

// ---- Project switch and stored settings ---------------------------------------------------

void AiAssistantSkills::syncSkillsForProject()
{
    const std::optional<QString> projectId = m_environment.openProjectId();
    if (projectId && !projectId->isEmpty()) {
        loadProjectSkillSettings(*projectId);
        return;
    }
    // The reset comes first, so the recomputation sees empty lists and no project and ends with no
    // primary and no addons.
    _resetProjectSkills();
    refreshEffectiveSkill(false);
}

void AiAssistantSkills::_resetProjectSkills()
{
    // A discovery still running belongs to the project being left.
    ++_skillDiscoveryGeneration;
    _orvaneSkillEnabled = true;
    _enabledCustomSkillFolderIds.clear();
    _discoveredCustomSkills.clear();
}

void AiAssistantSkills::loadProjectSkillSettings(const QString &projectId)
{
    // While the storage is not ready an invalid QVariant stands for the stored value, and
    // fromStorage settles what that means.
    const QVariant stored =
        m_storage.isReady() ? m_storage.getByKey(AiCustomSkillHelper::storageKeyForProject(projectId)) : QVariant();
    const AiProjectSkillSettings settings = AiProjectSkillSettings::fromStorage(stored);
    _orvaneSkillEnabled = settings.orvaneSkillEnabled;
    _enabledCustomSkillFolderIds = settings.enabledCustomSkillIds;
    // Started after the enabled list is assigned, because a discovery prunes that list to the
    // folders it finds.
    refreshDiscoveredCustomSkills(false);
    refreshEffectiveSkill(false);
    _maybeMarkProjectSkillChanged();
}

// Writes under the key of the project open at this moment, so a caller that has waited must first
// make sure it is still the same project. Storage that is not ready skips the write, but the
// project can still be marked as changed.
void AiAssistantSkills::_persistProjectSkillSettings()
{
    const std::optional<QString> projectId = m_environment.openProjectId();
    if (!projectId || projectId->isEmpty())
        return;
    if (m_storage.isReady()) {
        const AiProjectSkillSettings settings{_orvaneSkillEnabled, _enabledCustomSkillFolderIds};
        m_storage.setByKey(AiCustomSkillHelper::storageKeyForProject(*projectId), settings.toMap());
    }
    _maybeMarkProjectSkillChanged();
}

void AiAssistantSkills::_maybeMarkProjectSkillChanged()
{
    // Standards on with no enabled structure skill is the plain case and marks nothing. Standards
    // off, or one such skill enabled, marks the project.
    if (_orvaneSkillEnabled &&
        !AiCustomSkillHelper::hasEnabledStructureSkill(_discoveredCustomSkills, _enabledCustomSkillFolderIds))
        return;
    if (canOpenSkillMenu())
        m_environment.markOpenProjectSkillChanged();
}

// ---- Discovery ------------------------------------------------------------------------------

void AiAssistantSkills::refreshDiscoveredCustomSkills(bool notify)
{
    spawn(_rediscoverCustomSkills(notify), QStringLiteral("ControllerAiAssistant.refreshDiscoveredCustomSkills"));
}

QCoro::Task<void> AiAssistantSkills::_rediscoverCustomSkills(bool notify)
{
    // Taking a number first makes every earlier discovery stale at once, even if the root turns
    // out empty. When run 5 is still on its worker and run 6 starts, run 5 later finds 5 != 6 and
    // leaves both lists alone.
    const qint64 generation = ++_skillDiscoveryGeneration;
    const QString root = skillsTrimmedRoot(m_core._composerProjectRoot());
    if (root.isEmpty()) {
        // The enabled folders stay as they are: nothing was searched that could show them missing.
        _discoveredCustomSkills.clear();
        if (notify)
            m_core._notifyUi();
        co_return;
    }
    QList<AiCustomSkill> skills;
    if (CloudWorkspaceHelper::isVirtualRoot(root)) {
        // A cloud root has nothing on this disk to scrub; its skills come
        // from the workspace's file list.
        try {
            skills = AiCustomSkillHelper::discover(root);
        } catch (...) {
            AiAssistantCore::logFailure(QStringLiteral("refreshDiscoveredCustomSkills"),
                                        errorText(std::current_exception()));
        }
    } else {
        // Copied before the wait, because afterwards this object may be gone and only a local can
        // still be asked. The worker's lambda captures just the root for the same reason.
        const std::weak_ptr<bool> alive = m_alive;
        QCoro::Task<SkillsDiscoveryOutcome> finding = FileJobs::run([root] { return skillsScrubAndDiscover(root); });
        SkillsDiscoveryOutcome outcome = co_await std::move(finding);
        if (alive.expired())
            co_return;
        if (outcome.scrubError)
            AiAssistantCore::logFailure(QStringLiteral("_refreshDiscoveredCustomSkillsAfterScrub"), *outcome.scrubError);
        skills = std::move(outcome.skills);
    }
    // Both tests are needed: the generation catches a newer discovery or a project reset, the root
    // catches a project folder that changed without either.
    if (generation != _skillDiscoveryGeneration || skillsTrimmedRoot(m_core._composerProjectRoot()) != root)
        co_return;
    _discoveredCustomSkills = skills;
    QSet<QString> found;
    for (const AiCustomSkill &skill : skills)
        found.insert(skill.folderName);
    // Folders deleted outside the app drop out here; the stored settings
    // keep them until the next write.
    _enabledCustomSkillFolderIds.removeIf([&found](const QString &folder) { return !found.contains(folder); });
    // This notifies about the lists only. The effective ids are left to refreshEffectiveSkill,
    // which import and removal call after awaiting this.
    if (notify)
        m_core._notifyUi();
}

// ---- Import and removal ---------------------------------------------------------------------

std::optional<QString> AiAssistantSkills::_skillFolderChangeRefusal(const QString &root,
                                                                  const QString &withoutFolder) const
{
    // The missing root is tested first, so a user with neither a folder nor edit access is told to
    // open a folder.
    if (root.isEmpty())
        return withoutFolder;
    if (!m_core.canMutateProjectWorkspace())
        return kSkillsViewOnly;
    return std::nullopt;
}

void AiAssistantSkills::_noteSkillFileWritten(const QString &folderName)
{
    m_environment.ide().notifyLocalDiskWrite(skillsFileRelativePath(folderName));
    if (canOpenSkillMenu())
        m_environment.noteProjectLocalEdits();
}

// The path is taken by value because the coroutine suspends, and a reference to the caller's
// string could dangle by then.
QCoro::Task<std::optional<QString>> AiAssistantSkills::importCustomSkill(QString sourcePath)
{
    const QString root = skillsTrimmedRoot(m_core._composerProjectRoot());
    const std::optional<QString> refusal =
        _skillFolderChangeRefusal(root, QStringLiteral("Open a project folder before uploading skills."));
    if (refusal)
        co_return refusal;
    // Remembered for a comparison after each wait, so that a folder imported into one project is
    // not enabled in another opened meanwhile.
    const std::optional<QString> projectId = m_environment.openProjectId();
    const std::weak_ptr<bool> alive = m_alive;
    // Copying a skill folder is disk work: it runs on a worker, and what
    // the helper throws reaches the caller.
    QCoro::Task<AiCustomSkillImportResult> importing =
        FileJobs::run([root, sourcePath] { return AiCustomSkillHelper::importFromSource(root, sourcePath); });
    const AiCustomSkillImportResult result = co_await std::move(importing);
    if (alive.expired())
        co_return std::nullopt;
    if (!result.isSuccess()) {
        // A missing or blank error is replaced by a general sentence, since the caller shows
        // whatever text comes back.
        const QString error = result.error.value_or(QString()).trimmed();
        co_return error.isEmpty() ? QStringLiteral("Could not import the skill.") : error;
    }
    const QString folder = *result.folderName;
    // The skill is on disk; settings of a project opened meanwhile stay as
    // they are.
    if (m_environment.openProjectId() != projectId)
        co_return std::nullopt;
    // Must finish before the final refresh, which accepts only discovered ids and would otherwise
    // leave the new skill out.
    QCoro::Task<void> rediscovering = _rediscoverCustomSkills(false);
    co_await std::move(rediscovering);
    if (alive.expired() || m_environment.openProjectId() != projectId)
        co_return std::nullopt;
    // Importing a folder that is already enabled keeps its place in the list and writes no
    // settings.
    if (!_enabledCustomSkillFolderIds.contains(folder)) {
        _enabledCustomSkillFolderIds.append(folder);
        _persistProjectSkillSettings();
    }
    _noteSkillFileWritten(folder);
    refreshEffectiveSkill(true);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> AiAssistantSkills::removeCustomSkill(QString folderName)
{
    const QString root = skillsTrimmedRoot(m_core._composerProjectRoot());
    const std::optional<QString> refusal =
        _skillFolderChangeRefusal(root, QStringLiteral("Open a project folder before removing skills."));
    if (refusal)
        co_return refusal;
    const std::optional<QString> projectId = m_environment.openProjectId();
    const std::weak_ptr<bool> alive = m_alive;
    // The copy keeps the order for putting the list back if the deletion fails. The folder is
    // switched off, saved and announced before the deletion, so the UI does not wait for the disk.
    const QStringList remembered = _enabledCustomSkillFolderIds;
    _enabledCustomSkillFolderIds.removeAll(folderName);
    _persistProjectSkillSettings();
    m_core._notifyUi();

    bool deleted = false;
    try {
        // An exception leaves deleted false, so it takes the same path below as a deletion that
        // reports failure.
        QCoro::Task<bool> deleting = AiCustomSkillHelper::deleteSkill(folderName, root);
        deleted = co_await std::move(deleting);
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("removeCustomSkill"), errorText(std::current_exception()));
    }
    const QString notRemoved = QStringLiteral("Could not remove the skill folder.");
    // With this object gone, or another project open, the list must not be restored: that would
    // touch dead members or write under the other project's key. The caller still learns whether
    // the deletion worked.
    if (alive.expired() || m_environment.openProjectId() != projectId) {
        if (!deleted)
            co_return notRemoved;
        co_return std::nullopt;
    }
    // The list is restored before the rediscovery, which then drops any remembered folder that is
    // no longer on disk.
    if (!deleted) {
        _enabledCustomSkillFolderIds = remembered;
        _persistProjectSkillSettings();
        QCoro::Task<void> rediscovering = _rediscoverCustomSkills(true);
        co_await std::move(rediscovering);
        co_return notRemoved;
    }
    _noteSkillFileWritten(folderName);
    // Discovered after the deletion, so the removed skill is no longer listed.
    QCoro::Task<void> rediscovering = _rediscoverCustomSkills(false);
    co_await std::move(rediscovering);
    if (alive.expired())
        co_return std::nullopt;
    refreshEffectiveSkill(true);
    co_return std::nullopt;
}

// ---- Switches -------------------------------------------------------------------------------

QCoro::Task<void> AiAssistantSkills::setCustomSkillEnabled(bool enabled, QString folderName)
{
    const QString folder = folderName.trimmed();
    if (folder.isEmpty() || !m_core.canMutateProjectWorkspace())
        co_return;
    // Enabling twice keeps one entry in its old place: [a, b] stays [a, b] when a is enabled again
    // and becomes [b] when a is disabled. The settings are written even when the list is
    // unchanged.
    QStringList next = _enabledCustomSkillFolderIds;
    if (enabled && !next.contains(folder))
        next.append(folder);
    else if (!enabled)
        next.removeAll(folder);
    _enabledCustomSkillFolderIds = next;
    _persistProjectSkillSettings();
    refreshEffectiveSkill();
}

QCoro::Task<void> AiAssistantSkills::setOrvaneSkillEnabled(bool enabled)
{
    // Unlike setCustomSkillEnabled, setting the value it already has returns before any write.
    if (enabled == _orvaneSkillEnabled || !m_core.canMutateProjectWorkspace())
        co_return;
    _orvaneSkillEnabled = enabled;
    _persistProjectSkillSettings();
    refreshEffectiveSkill();
}

} // namespace orvane
