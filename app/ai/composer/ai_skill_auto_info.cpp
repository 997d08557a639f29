#include "app/ai/composer/ai_skill_auto_info.h"

#include "app/platform/project_type.h"

namespace orvane {

namespace {

const AiCustomSkill *autoInfoSkillFor(const QList<AiCustomSkill> &skills, const QString &folderName)
{
    for (const auto &skill : skills) {
        if (skill.folderName == folderName)
            return &skill;
    }
    return nullptr;
}

} // namespace

QString AiSkillAutoInfo::_projectStandardsLabel(const QString &projectTypeId)
{
    const ProjectType &type = ProjectType::fromId(projectTypeId);
    if (type.id == QLatin1String("flutter_game_3d"))
        return QStringLiteral("3D Game standards");
    if (type.isFlutterGame())
        return QStringLiteral("2D Game standards");
    if (type.isFlutter)
        return QStringLiteral("App standards");
    if (type.id == QLatin1String("web_basic"))
        return QStringLiteral("Basic Web standards");
    if (type.id == QLatin1String("web_scroll"))
        return QStringLiteral("Cinematic Web standards");
    return QStringLiteral("Premium Web standards");
}

int AiSkillAutoInfo::_enabledCustomCount(const QList<AiCustomSkill> &skills, const QStringList &enabledFolderNames)
{
    int count = 0;
    for (const QString &name : enabledFolderNames) {
        if (autoInfoSkillFor(skills, name))
            ++count;
    }
    return count;
}

QString AiSkillAutoInfo::_singleCustomName(const QList<AiCustomSkill> &skills, const QStringList &enabledFolderNames)
{
    for (const QString &name : enabledFolderNames) {
        if (const AiCustomSkill *skill = autoInfoSkillFor(skills, name))
            return skill->name;
    }
    return QString();
}

QString AiSkillAutoInfo::_customSkillName(const QList<AiCustomSkill> &skills, const QString &folderName)
{
    const AiCustomSkill *skill = autoInfoSkillFor(skills, folderName);
    return skill ? skill->name : folderName;
}

QString AiSkillAutoInfo::composerLabel(const QList<AiCustomSkill> &skills, const QStringList &enabledFolderNames,
                                       bool standardsOn, const QString &projectTypeId)
{
    const int count = _enabledCustomCount(skills, enabledFolderNames);
    if (!standardsOn && count == 0)
        return QStringLiteral("No standards");
    QStringList parts;
    if (standardsOn)
        parts << _projectStandardsLabel(projectTypeId);
    if (count == 1)
        parts << _singleCustomName(skills, enabledFolderNames);
    else if (count > 1)
        parts << QString::number(count) + QStringLiteral(" custom");
    return parts.join(QStringLiteral(" · "));
}

QStringList AiSkillAutoInfo::guidanceStatusLines(const QList<AiCustomSkill> &skills,
                                                 const QStringList &enabledFolderNames, bool standardsOn,
                                                 const QString &projectTypeId)
{
    QStringList lines{standardsOn
                          ? _projectStandardsLabel(projectTypeId) + QStringLiteral(" — architecture, UX, and design rules.")
                          : QStringLiteral("Built-in Orvane standards are off for this project.")};
    for (const QString &name : enabledFolderNames) {
        const AiCustomSkill *skill = autoInfoSkillFor(skills, name);
        const bool structure = skill && skill->kind == AiCustomSkillKind::structure;
        lines << (structure ? QStringLiteral("Custom structure: ") : QStringLiteral("Custom design: ")) +
                     _customSkillName(skills, name);
    }
    if (!standardsOn && enabledFolderNames.isEmpty())
        lines << QStringLiteral("Only general assistant behavior — no project standards.");
    return lines;
}

} // namespace orvane
