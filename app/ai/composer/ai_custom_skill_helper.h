#pragma once

#include "app/ai/model/ai_skill_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// The outcome of importing a skill: the new folder's name, or the sentence
// that says why not.
struct AiCustomSkillImportResult {
    std::optional<QString> folderName;
    std::optional<QString> error;

    bool isSuccess() const { return !error && folderName && !folderName->isEmpty(); }
};

// What a skill file says: its front matter values and its body.
struct AiParsedSkillMarkdown {
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QString> kind;
    QString body;
};

// A user's own skills: folders ".cursor/skills/<name>" of the project holding
// a "SKILL.md". Finds, reads, classifies, imports and deletes them.
class AiCustomSkillHelper {
public:
    static QString toSkillId(const QString &folderName);
    static QString storageKeyForProject(const QString &projectId);

    // Sorted by name, case ignored; empty for a blank root.
    static QList<AiCustomSkill> discover(const QString &projectRoot);
    static std::optional<AiCustomSkill> load(const QString &folderName, const QString &projectRoot);
    static AiCustomSkillKind classifyKind(const QString &body, const QString &description, const QString &folderName,
                                          const std::optional<QString> &kindText, const QString &name);
    static bool hasEnabledStructureSkill(const QList<AiCustomSkill> &skills, const QStringList &enabledFolderNames);

    // A new folder is made for every import; nothing already under
    // ".cursor/skills" is replaced. File system errors while writing throw.
    static AiCustomSkillImportResult importFromSource(const QString &projectRoot, const QString &sourcePath);
    static AiCustomSkillImportResult importFromFile(const QString &projectRoot, const QString &filePath);
    static AiCustomSkillImportResult importFromFolder(const QString &projectRoot, const QString &folderPath);

    static QString slugFromName(const QString &name);
    static QCoro::Task<bool> deleteSkill(QString folderName, QString projectRoot);
    static AiCustomSkillKind peekKindFromSource(const QString &sourcePath);

    static bool _isValidFolderName(const QString &name);
    static AiParsedSkillMarkdown _parseSkillMarkdown(const QString &text);
    static QString _titleCaseFolder(const QString &folderName);
    static bool _looksLikeStructure(const QString &lowerText);
    static QString _uniqueFolderName(const QString &name, const QString &projectRoot);

private:
    static QList<AiCustomSkill> _skillsFromFolderNames(const QStringList &names, const QString &projectRoot);
    static QStringList _virtualSkillFolderNames();
    static void _copyDirectory(const QString &from, const QString &to);
};

} // namespace orvane
