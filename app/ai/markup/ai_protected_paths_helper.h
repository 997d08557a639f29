#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace orvane {

// Paths the agent must neither see nor touch, and the scrub of every text
// the assistant shows.
class AiProtectedPathsHelper {
public:
    // Skill material, credential and key files, and markdown files other
    // than the root readme and nested "docs/" pages; false for a blank path.
    static bool isProtectedFromAi(const QString &path);
    static bool isAllowedInAiContext(const QString &path) { return !isProtectedFromAi(path); }
    // Entries in input order, without the protected paths.
    static QList<QPair<QString, QString>> filterFileMap(const QList<QPair<QString, QString>> &files);
    // "docs/" with at least three non-empty segments.
    static bool isProjectDocsPath(const QString &path);
    // The root "README.md" in any letter case.
    static bool isProjectReadmePath(const QString &path);
    // A credential or key file (.env files, Firebase configuration, signing
    // material).
    static bool isCredentialPath(const QString &path);
    // Skill material (its locations, leaked copies, built-in skill names) or
    // a credential file: what no text from a project may show, whatever
    // folder it comes from. Markdown in general is not included.
    static bool isSkillMaterialOrCredential(const QString &path);
    // Skill paths and markdown paths replaced by "[redacted]", product names
    // by the neutral label, secrets masked; an empty text unchanged.
    static QString redactFromVisibleText(const QString &text);
};

} // namespace orvane
