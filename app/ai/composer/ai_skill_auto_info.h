#pragma once

#include "app/ai/model/ai_skill_records.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace orvane {

// The composer's skill chip and the skill panel's status lines: the
// project type's built-in standards and the user's enabled custom skills.
class AiSkillAutoInfo {
public:
    static QString composerLabel(const QList<AiCustomSkill> &skills, const QStringList &enabledFolderNames,
                                 bool standardsOn, const QString &projectTypeId);
    static QStringList guidanceStatusLines(const QList<AiCustomSkill> &skills, const QStringList &enabledFolderNames,
                                           bool standardsOn, const QString &projectTypeId);

private:
    static QString _projectStandardsLabel(const QString &projectTypeId);
    static int _enabledCustomCount(const QList<AiCustomSkill> &skills, const QStringList &enabledFolderNames);
    static QString _singleCustomName(const QList<AiCustomSkill> &skills, const QStringList &enabledFolderNames);
    static QString _customSkillName(const QList<AiCustomSkill> &skills, const QString &folderName);
};

} // namespace orvane
