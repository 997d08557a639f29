#pragma once

#include "app/ai/model/ai_skill_records.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

// The private context that accompanies one agent turn in place of the
// built-in skills themselves.
struct OrvaneCursorSkillContext {
    QString text;
};

// Built-in skills never become part of a user's project: copies of them
// (skill folders under ".cursor/skills", a managed AGENTS.md, managed rule
// files) are recognised by path, folder name and content and removed from
// local projects before each turn.
class OrvaneCursorSkillSyncHelper {
public:
    static bool isOrvaneLeakPath(const QString &projectRelativePath);
    // A whole folder name that is one of the built-in skill names.
    static bool isLeakedSkillFolderName(const QString &folderName);
    // The managed header or any leak fingerprint.
    static bool _isOrvaneLeakText(const QString &fileText);
    static bool shouldHideLeakedSkill(const QString &folderName, const QString &skillFilePath,
                                      const std::optional<QString> &skillMarkdown = std::nullopt);

    // Removes leaked artifacts from a local project and returns their
    // project-relative paths in order. Files proven by their content are
    // deleted; those matched only by name, or only by a mention of the verify
    // tool (which a user's own files may hold), are moved to a private
    // per-project folder instead. Nothing is touched on a blank or cloud
    // root, and ".cursor" folders that are links or lead outside the root are
    // not followed. Throws when a file cannot be removed or moved.
    static QStringList scrubLegacyProjectArtifacts(const QString &projectRoot);
    // Where moved artifacts of a project are kept (created 0700 on use).
    static QString movedArtifactsFolderFor(const QString &projectRoot);

    static OrvaneCursorSkillContext loadPrivateContext(const QString &projectTypeId, const AiSkillTurnSignals &turnSignals,
                                                       const QStringList &skillIds);
    static QString standingCardFor(const QString &projectTypeId);

private:
    static QStringList _clearLeakedSkillDirs(const QString &skillsFolder, const QString &projectRoot);
};

} // namespace orvane
