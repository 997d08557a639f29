/*
 * Finds the text of a skill asset and tracks which open project's skills count as loaded. A
 * request is normalised, looked up in the RAM cache, and otherwise tried against a checkout, the
 * Documents mirror and the file store in that order, with retries around the whole chain. Outside
 * publishing mode the chain ends before any source is read, so only texts already cached can be
 * returned. The project loader keeps its state in static members and, when a project closes,
 * resets it together with the text cache and the section index.
 */
#include "app/ai/composer/orvane_skill_content_loader.h"

#include "app/ai/model/ai_skill_catalog.h"
#include "app/core/async.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/remote/crud_firebase_storage.h"
#include "app/toolchain/orvane_shell_environment_helper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace orvane {

namespace {

// The retry log message spells out "/3", so a new value here needs the same change there.
constexpr int kSkillLoadAttempts = 3;
// Multiplied by the attempt number: 250 ms after the first attempt, 500 ms after the second, none
// after the third. A path that no source can supply therefore costs 750 ms in pauses.
constexpr qint64 kSkillLoadPauseMs = 250;
constexpr qint64 kEditorOpenTimeoutMs = 20000;
constexpr int kSkillMirrorAncestors = 6;

// A found file's text; a read failure is an error that costs the attempt.
std::optional<QString> skillReadFoundFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaneError(OrvaneError::Kind::FileSystem, QStringLiteral("Cannot open file: ") + path);
    // Invalid UTF-8 turns into replacement characters here, while _loadFromCloud rejects such a
    // text.
    return QString::fromUtf8(file.readAll());
}

// The program's folder and its ancestors, at most six, the root included.
QStringList skillProgramAncestors()
{
    QStringList folders;
    const QString program = QCoreApplication::applicationFilePath();
    if (program.isEmpty())
        return folders;
    QDir dir = QFileInfo(program).absoluteDir();
    // For /opt/tools/bin/app this gives /opt/tools/bin, /opt/tools, /opt and /, then stops at the
    // root before the limit is reached.
    for (int i = 0; i < kSkillMirrorAncestors; ++i) {
        folders << dir.absolutePath();
        if (dir.isRoot() || !dir.cdUp())
            break;
    }
    return folders;
}

std::optional<QString> skillReadFirstExisting(const QStringList &candidates)
{
    // The first candidate that is a file decides the result. If it is empty, empty text is
    // returned; if it cannot be opened, the error goes to the caller and later candidates are not
    // tried.
    for (const QString &candidate : candidates) {
        if (QFileInfo(candidate).isFile())
            return skillReadFoundFile(candidate);
    }
    return std::nullopt;
}

} // namespace

QString OrvaneSkillCloudPaths::normalizeAssetPath(const QString &path)
{
    // The result also serves as the cache key, so both slash styles of a path share one entry.
    // Letter case is kept, so paths that differ in case are different keys.
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.trimmed();
}

bool OrvaneSkillCloudPaths::isSkillAssetPath(const QString &path)
{
    return normalizeAssetPath(path).startsWith(QLatin1String("assets/skills/"));
}

QString OrvaneSkillCloudPaths::localRelativeForAsset(const QString &path)
{
    const QString p = normalizeAssetPath(path);
    if (!p.startsWith(QLatin1String("assets/skills/")))
        throw OrvaneError(OrvaneError::Kind::Argument,
                          QStringLiteral("Invalid argument (assetPath): must start with assets/skills/: \"") + path +
                              QLatin1Char('"'));
    // 14 is the length of "assets/skills/", which the check above has just confirmed. The bare
    // folder path passes that check and gives an empty string.
    return p.mid(14);
}

QString OrvaneSkillCloudPaths::storagePathForAsset(const QString &path)
{
    return QStringLiteral("Skills/") + localRelativeForAsset(path);
}

OrvaneSkillContentLoader &OrvaneSkillContentLoader::instance()
{
    static OrvaneSkillContentLoader loader;
    return loader;
}

OrvaneSkillContentLoader::OrvaneSkillContentLoader(Download download) : m_download(std::move(download))
{
    // Calling an empty std::function throws, so the default is filled in here and _loadFromCloud
    // can call m_download without testing it.
    if (!m_download)
        m_download = [](QString storagePath) { return CRUDFirebaseStorage::instance().downloadBytes(storagePath); };
}

bool OrvaneSkillContentLoader::isCached(const QString &assetPath) const
{
    return m_cache.contains(OrvaneSkillCloudPaths::normalizeAssetPath(assetPath));
}

bool OrvaneSkillContentLoader::_publishTemplatesMode()
{
    return qEnvironmentVariable("ORVANE_PUBLISH_TEMPLATES") == QLatin1String("1");
}

QCoro::Task<QString> OrvaneSkillContentLoader::loadString(QString assetPath)
{
    const QString path = OrvaneSkillCloudPaths::normalizeAssetPath(assetPath);
    if (const auto it = m_cache.constFind(path); it != m_cache.constEnd())
        co_return *it;
    const std::optional<QString> text = co_await _loadIntoRam(path);
    if (text)
        co_return *text;
    throw OrvaneError(OrvaneError::Kind::State,
                      QStringLiteral("Orvane skill asset unavailable (not in RAM, cloud, or ~/Documents/Skills): ") +
                          path);
}

// The path is taken by value so that the coroutine frame owns it across the downloads and pauses.
// Errors from the sources are logged rather than passed on; the caller sees only an empty result,
// which loadString turns into its state error.
QCoro::Task<std::optional<QString>> OrvaneSkillContentLoader::_loadIntoRam(QString path)
{
    if (const auto it = m_cache.constFind(path); it != m_cache.constEnd())
        co_return *it;
    std::optional<QString> lastError;
    for (int attempt = 1; attempt <= kSkillLoadAttempts; ++attempt) {
        try {
            const std::optional<QString> text = co_await _loadFromFirstAvailableSource(path);
            // Empty text counts as not found: it is never cached and it uses up the attempt.
            if (text && !text->isEmpty()) {
                m_cache.insert(path, *text);
                co_return text;
            }
        } catch (...) {
            lastError = errorText(std::current_exception());
            log(QStringLiteral("OrvaneSkillContentLoader: attempt ") + QString::number(attempt) +
                QStringLiteral("/3 failed for ") + path + QStringLiteral(" — ") + *lastError);
        }
        // The pause stands after the handler because C++ forbids co_await inside a catch block. In
        // this place it also covers attempts that found nothing without throwing.
        if (attempt < kSkillLoadAttempts)
            co_await Clock::delay(attempt * kSkillLoadPauseMs);
    }
    if (lastError)
        log(QStringLiteral("OrvaneSkillContentLoader: giving up on ") + path + QStringLiteral(" — ") + *lastError);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> OrvaneSkillContentLoader::_loadFromFirstAvailableSource(QString path)
{
    if (_clientMustNotFetchSkillBodies())
        co_return std::nullopt;
    // An error from either mirror, such as an unreadable file or a path outside assets/skills/,
    // leaves this function and ends the attempt, so the sources after it are not asked until the
    // next one.
    if (auto text = _loadFromRepoMirror(path); text && !text->isEmpty())
        co_return text;
    if (auto text = _loadFromDocumentsMirror(path); text && !text->isEmpty())
        co_return text;
    co_return co_await _loadFromCloud(path);
}

std::optional<QString> OrvaneSkillContentLoader::_loadFromRepoMirror(const QString &path)
{
    if (!_publishTemplatesMode())
        return std::nullopt;
    const QString relative = OrvaneSkillCloudPaths::localRelativeForAsset(path);
    QStringList candidates{QDir::currentPath() + QStringLiteral("/assets/skills/") + relative};
    for (const QString &folder : skillProgramAncestors())
        candidates << folder + QStringLiteral("/assets/skills/") + relative;
    return skillReadFirstExisting(candidates);
}

std::optional<QString> OrvaneSkillContentLoader::_loadFromDocumentsMirror(const QString &path)
{
    const auto home = OrvaneShellEnvironmentHelper::realUserHome();
    if (!home)
        return std::nullopt;
    const QString file = *home + QStringLiteral("/Documents/Skills/") + OrvaneSkillCloudPaths::localRelativeForAsset(path);
    if (!QFileInfo(file).isFile())
        return std::nullopt;
    return skillReadFoundFile(file);
}

QCoro::Task<std::optional<QString>> OrvaneSkillContentLoader::_loadFromCloud(QString path)
{
    // Every failure in here becomes an empty result, so a failed download is retried by
    // _loadIntoRam but its reason does not reach the log.
    try {
        const std::optional<QByteArray> bytes = co_await m_download(OrvaneSkillCloudPaths::storagePathForAsset(path));
        if (!bytes || bytes->isEmpty())
            co_return std::nullopt;
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(*bytes);
        // Text with broken UTF-8 is refused whole, so a damaged download cannot enter the cache.
        if (decoder.hasError())
            co_return std::nullopt;
        co_return text;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> OrvaneSkillContentLoader::loadFromRepoFilesystem(QString path)
{
    const QString p = OrvaneSkillCloudPaths::normalizeAssetPath(path);
    // The path is kept whole, so "assets/skills/web/SKILL.md" is looked for below the working
    // directory first and then below each program folder. No prefix is required, and a read error
    // reaches the awaiting caller.
    QStringList candidates{QDir::currentPath() + QLatin1Char('/') + p};
    for (const QString &folder : skillProgramAncestors())
        candidates << folder + QLatin1Char('/') + p;
    co_return skillReadFirstExisting(candidates);
}

AiSkillAutoResolver &AiSkillAutoResolver::instance()
{
    static AiSkillAutoResolver resolver;
    return resolver;
}

QStringList AiSkillAutoResolver::skillIdsForProjectType(const QString &projectTypeId) const
{
    QStringList ids;
    // A project type without a primary skill yields just its add-ons, with no blank id in front.
    const QString primary = AiSkillCatalog::primarySkillIdForProject(projectTypeId);
    if (!primary.isEmpty())
        ids << primary;
    return ids + AiSkillCatalog::defaultAddonSkillIdsForProject(projectTypeId);
}

OrvaneSkillSectionIndex &OrvaneSkillSectionIndex::instance()
{
    static OrvaneSkillSectionIndex index;
    return index;
}

void OrvaneSkillSectionIndex::clearSync()
{
    m_sections.clear();
    m_sectionIds.clear();
}

OrvaneSkillSystemPrompt &OrvaneSkillSystemPrompt::instance()
{
    static OrvaneSkillSystemPrompt prompt;
    return prompt;
}

QCoro::Task<void> OrvaneSkillSystemPrompt::warmUp() { co_return; }

QStringList OrvaneSkillProjectLoader::_skillIdsForProjectType(const QString &projectTypeId)
{
    return AiSkillAutoResolver::instance().skillIdsForProjectType(projectTypeId);
}

QCoro::Task<void> OrvaneSkillProjectLoader::preloadForOpenProject(bool includeSkills, QString projectId,
                                                                  QString projectTypeId)
{
    // The trimmed id is what gets stored and compared. A blank id returns early and leaves the
    // earlier project marked as loaded.
    const QString id = projectId.trimmed();
    if (id.isEmpty())
        co_return;
    // The ids name what the agent may read on the back end's side; bodies
    // are not fetched here.
    const QStringList skillIds = includeSkills ? _skillIdsForProjectType(projectTypeId) : QStringList();
    Q_UNUSED(skillIds);
    if (_loadedProjectId == id && _loadedProjectTypeId == projectTypeId)
        co_return;
    _loadedProjectId = id;
    _loadedProjectTypeId = projectTypeId;
}

QCoro::Task<bool> OrvaneSkillProjectLoader::waitForEditorOpen(QString projectId, QString projectTypeId)
{
    try {
        co_await withTimeout(preloadForOpenProject(true, projectId, projectTypeId), kEditorOpenTimeoutMs);
        // Preloading also returns normally for a blank id, so the mark itself is checked. A blank
        // id gives false, since a blank id is never stored.
        co_return _loadedProjectId.has_value() && *_loadedProjectId == projectId.trimmed();
    } catch (...) {
        const auto error = std::current_exception();
        if (isErrorKind(error, OrvaneError::Kind::Timeout))
            log(QStringLiteral("OrvaneSkillProjectLoader: editor open timed out for ") + projectId +
                QStringLiteral(" — continuing; skills keep loading in the background"));
        else
            log(QStringLiteral("OrvaneSkillProjectLoader: editor open failed — ") + errorText(error));
        co_return false;
    }
}

void OrvaneSkillProjectLoader::clearForClosedProject()
{
    // With the ids reset, reopening the same project marks it again instead of stopping at the
    // equality check in preloadForOpenProject.
    _loadedProjectId.reset();
    _loadedProjectTypeId.reset();
    OrvaneSkillContentLoader::instance().clearCache();
    OrvaneSkillSectionIndex::instance().clearSync();
}

} // namespace orvane
