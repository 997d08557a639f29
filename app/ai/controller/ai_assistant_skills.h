#pragma once

#include "app/ai/model/ai_skill_records.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvane {

class AiAssistantCore;
class AiAssistantEnvironment;
class AiAssistantToolsCore;
class GetStorageHelper;

// The skills of the open project: the built-in standards and the custom
// skill folders found on disk, which of them are on (stored per project),
// and the skills a turn therefore carries.
class AiAssistantSkills {
public:
    AiAssistantSkills(AiAssistantCore &core, AiAssistantToolsCore &toolsCore, const AiAssistantEnvironment &environment,
                      GetStorageHelper &storage);
    ~AiAssistantSkills();
    AiAssistantSkills(const AiAssistantSkills &) = delete;
    AiAssistantSkills &operator=(const AiAssistantSkills &) = delete;

    // The project's built-in standards, then its enabled custom skills that
    // were found on disk. Changes only here.
    void refreshEffectiveSkill(bool notify = true);
    // The project controller selected a project (or none).
    void syncSkillsForProject();
    void loadProjectSkillSettings(const QString &projectId);
    // Starts a rediscovery; never waits and never fails.
    void refreshDiscoveredCustomSkills(bool notify);
    // The same, awaited: the discovered list is current when it completes.
    QCoro::Task<void> _rediscoverCustomSkills(bool notify);
    // None on success, else the sentence to show.
    QCoro::Task<std::optional<QString>> importCustomSkill(QString sourcePath);
    QCoro::Task<std::optional<QString>> removeCustomSkill(QString folderName);
    QCoro::Task<void> setCustomSkillEnabled(bool enabled, QString folderName);
    QCoro::Task<void> setOrvaneSkillEnabled(bool enabled);

    bool orvaneSkillEnabled() const { return _orvaneSkillEnabled; }
    std::optional<QString> effectivePrimarySkillId() const { return _effectivePrimarySkillId; }
    QStringList effectiveAddonSkillIds() const { return _effectiveAddonSkillIds; }
    QSet<QString> enabledCustomSkillFolderIds() const;
    // The same, in the order the skills were enabled.
    QStringList enabledCustomSkillFolderIdList() const { return _enabledCustomSkillFolderIds; }
    QList<AiCustomSkill> discoveredCustomSkills() const { return _discoveredCustomSkills; }
    // The skill menu needs an open project.
    bool canOpenSkillMenu() const;
    QString skillDisplayLabel() const;

private:
    void _maybeMarkProjectSkillChanged();
    void _persistProjectSkillSettings();
    // Standards on, nothing enabled and nothing discovered.
    void _resetProjectSkills();
    // Why a skill folder may not change now (`withoutFolder` when there is
    // no project folder); none when it may.
    std::optional<QString> _skillFolderChangeRefusal(const QString &root, const QString &withoutFolder) const;
    // The IDE and the version history learn of the skill file's change.
    void _noteSkillFileWritten(const QString &folderName);

    bool _orvaneSkillEnabled = true;
    QStringList _enabledCustomSkillFolderIds;
    QList<AiCustomSkill> _discoveredCustomSkills;
    std::optional<QString> _effectivePrimarySkillId;
    QStringList _effectiveAddonSkillIds;
    // Bumped by every discovery and project switch: a discovery that ends
    // after a newer one started, or for another root, is dropped.
    qint64 _skillDiscoveryGeneration = 0;

    // Expires with the unit: its spawned work checks it after each wait.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    AiAssistantCore &m_core;
    AiAssistantToolsCore &m_toolsCore;
    const AiAssistantEnvironment &m_environment;
    GetStorageHelper &m_storage;
};

} // namespace orvane
