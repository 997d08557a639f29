#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

// Where a skill asset of the bundle lives elsewhere: its path below
// "assets/skills/", and its object in the back end's file store.
class OrvaneSkillCloudPaths {
public:
    // Backslashes to slashes, surrounding white space trimmed.
    static QString normalizeAssetPath(const QString &path);
    static bool isSkillAssetPath(const QString &path);
    // "web/SKILL.md" for "assets/skills/web/SKILL.md"; an argument error
    // ("assetPath") for a path outside that folder.
    static QString localRelativeForAsset(const QString &path);
    // "Skills/" and the local relative path.
    static QString storagePathForAsset(const QString &path);
};

// The texts of built-in skills. The client does not fetch skill bodies in
// normal operation (the agent reads them on the back end's side); only the
// template publishing mode (ORVANE_PUBLISH_TEMPLATES=1, read on every call)
// reads them from a checkout beside the program, the Documents mirror or the
// file store. Loaded texts stay in RAM until a project closes.
class OrvaneSkillContentLoader {
public:
    using Download = std::function<QCoro::Task<std::optional<QByteArray>>(QString storagePath)>;

    static OrvaneSkillContentLoader &instance();
    // The file store's download by default.
    explicit OrvaneSkillContentLoader(Download download = {});

    // Cached or freshly loaded text; fails with a state error
    // "Orvane skill asset unavailable (not in RAM, cloud, or
    // ~/Documents/Skills): " and the normalised path.
    QCoro::Task<QString> loadString(QString assetPath);
    // Any asset path from a checkout on disk; neither switched nor cached.
    static QCoro::Task<std::optional<QString>> loadFromRepoFilesystem(QString path);

    void clearCache() { m_cache.clear(); }
    bool isCached(const QString &assetPath) const;

private:
    static bool _publishTemplatesMode();
    static bool _clientMustNotFetchSkillBodies() { return !_publishTemplatesMode(); }
    QCoro::Task<std::optional<QString>> _loadIntoRam(QString path);
    QCoro::Task<std::optional<QString>> _loadFromFirstAvailableSource(QString path);
    static std::optional<QString> _loadFromRepoMirror(const QString &path);
    static std::optional<QString> _loadFromDocumentsMirror(const QString &path);
    QCoro::Task<std::optional<QString>> _loadFromCloud(QString path);

    Download m_download;
    QHash<QString, QString> m_cache;
};

// The skill ids a project type brings: its primary skill, then its add-ons.
class AiSkillAutoResolver {
public:
    static AiSkillAutoResolver &instance();
    QStringList skillIdsForProjectType(const QString &projectTypeId) const;
};

// Sections of skill documents by asset path; emptied when a project closes.
class OrvaneSkillSectionIndex {
public:
    static OrvaneSkillSectionIndex &instance();
    void clearSync();
    int assetCount() const { return int(m_sectionIds.size()); }

private:
    QHash<QString, QHash<QString, QString>> m_sections;
    QHash<QString, QStringList> m_sectionIds;
};

// Holder of the skill system prompt that start-up warms.
class OrvaneSkillSystemPrompt {
public:
    static OrvaneSkillSystemPrompt &instance();
    QCoro::Task<void> warmUp();
};

// Which project's skills are marked loaded while its editor is open.
class OrvaneSkillProjectLoader {
public:
    static QCoro::Task<void> preloadForOpenProject(bool includeSkills, QString projectId, QString projectTypeId);
    // True when the project is marked loaded within 20 s; never fails.
    static QCoro::Task<bool> waitForEditorOpen(QString projectId, QString projectTypeId);
    static void clearForClosedProject();
    static QStringList _skillIdsForProjectType(const QString &projectTypeId);
    static std::optional<QString> loadedProjectId() { return _loadedProjectId; }

private:
    static inline std::optional<QString> _loadedProjectId;
    static inline std::optional<QString> _loadedProjectTypeId;
};

} // namespace orvane
