/*
 * Finds the text a file had before a change, from a baseline map, a stored text, the disk or the
 * repository's HEAD. DiffBaselineHelper holds the order of preference and asks
 * GitDiffBaselineHelper for HEAD text. There headContent answers from the cache alone and starts a
 * background read on a miss, so a later call can succeed, while headContentAsync waits for its own
 * read. Both check the path with headRequest first and share one cache, which is why they must run
 * on the UI thread.
 */
#include "app/ai/model/diff_baseline_helper.h"

#include "app/ai/model/ai_file_diff_project_files.h"

#include "app/core/clock.h"
#include "app/core/log.h"
#include "app/core/orvane_assert.h"
#include "app/core/path_confinement.h"
#include "app/core/spawn.h"
#include "app/core/ui_thread.h"
#include "app/platform/cloud_workspace_helper.h"


namespace orvane {
namespace {

constexpr qint64 kHeadCacheMs = 30000;
constexpr qsizetype kHeadCacheEntries = 128;

// Backslashes are turned before the leading slash is cut, so "\src\a.cpp" becomes "src/a.cpp".
// Only one leading slash goes.
QString baselineKeyForm(const QString &path)
{
    QString out = path;
    out.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return out.startsWith(QLatin1Char('/')) ? out.mid(1) : out;
}

} // namespace

const QString &DiffBaselineHelper::placeholder()
{
    static const QString text(QChar(0x0001));
    return text;
}

bool DiffBaselineHelper::isUsableBaselineText(const std::optional<QString> &text)
{
    return text && !text->isEmpty() && *text != placeholder();
}

std::optional<QString> DiffBaselineHelper::lookupInBaselineMap(const DiffBaselineMap &map, const QString &path)
{
    if (map.isEmpty())
        return std::nullopt;
    for (const auto &[key, value] : map) {
        // An unusable value does not end the search: a later entry or a looser match may still
        // supply the text.
        if (key == path && isUsableBaselineText(value))
            return value;
    }
    // Only the asked path is normalised in this pass. A map key "/a/b" is not equal to "a/b" here
    // and is left to the file name pass below.
    const QString normalized = baselineKeyForm(path);
    for (const auto &[key, value] : map) {
        if (key == normalized && isUsableBaselineText(value))
            return value;
    }
    const QString name = normalized.section(QLatin1Char('/'), -1);
    // A path that ends in a slash has no file name to match by.
    if (normalized.isEmpty() || name.isEmpty())
        return std::nullopt;
    std::optional<std::pair<QString, QString>> found;
    for (const auto &[key, value] : map) {
        if (!isUsableBaselineText(value))
            continue;
        const QString own = baselineKeyForm(key);
        // The slash before the name keeps "ba.cpp" from matching "a.cpp".
        if (own != name && !own.endsWith(QLatin1Char('/') + name))
            continue;
        // "lib/a.cpp" and "test/a.cpp" both end in "a.cpp", so the name settles nothing and the
        // answer is none. "/lib/a.cpp" and "lib\a.cpp" normalise to one key, do not conflict, and
        // the later text is taken.
        if (found && found->first != own)
            return std::nullopt;
        found = std::pair<QString, QString>(own, value);
    }
    return found ? std::optional<QString>(found->second) : std::nullopt;
}

QString DiffBaselineHelper::repairStoredBaseline(const std::optional<QString> &projectRoot, const QString &path,
                                                 const QString &stored)
{
    if (!stored.isEmpty() || !projectRoot)
        return stored;
    const auto head = GitDiffBaselineHelper::instance().headContent(projectRoot, path);
    return head && !head->isEmpty() ? *head : stored;
}

// The arguments are taken by value because the coroutine may resume after the caller's own strings
// are gone.
QCoro::Task<QString> DiffBaselineHelper::repairStoredBaselineAsync(std::optional<QString> projectRoot, QString path,
                                                                  QString storedBaseline)
{
    if (!storedBaseline.isEmpty() || !projectRoot)
        co_return storedBaseline;
    auto read = GitDiffBaselineHelper::instance().headContentAsync(projectRoot, path);
    const std::optional<QString> head = co_await std::move(read);
    QString repaired = head && !head->isEmpty() ? *head : storedBaseline;
    co_return repaired;
}

QString DiffBaselineHelper::resolveBeforeEdit(const QString &before, const std::optional<QString> &projectRoot,
                                             const QString &path, const QString &stored)
{
    if (!before.isEmpty())
        return before;
    if (!stored.isEmpty())
        return stored;
    if (!projectRoot)
        return QString();
    // An empty file is passed over like an unreadable one, so HEAD may still answer.
    if (const auto onDisk = AiFileDiffProjectFiles::readFileSync(*projectRoot, path); onDisk && !onDisk->isEmpty())
        return *onDisk;
    // Does not wait: when HEAD is not cached yet, this call gives an empty text and only a later
    // one can see the fetched text.
    const auto head = GitDiffBaselineHelper::instance().headContent(projectRoot, path);
    return head && !head->isEmpty() ? *head : QString();
}

GitDiffBaselineHelper &GitDiffBaselineHelper::instance()
{
    static GitDiffBaselineHelper helper;
    return helper;
}

void GitDiffBaselineHelper::setHeadReader(HeadReader reader) { m_reader = std::move(reader); }

void GitDiffBaselineHelper::clear()
{
    ORVANE_ASSERT(onUiThread());
    m_cache.clear();
}

std::optional<std::pair<QString, QString>> GitDiffBaselineHelper::headRequest(
    const std::optional<QString> &projectRoot, const QString &path)
{
    const auto projectId = projectRoot ? CloudWorkspaceHelper::projectIdFromRoot(*projectRoot) : std::nullopt;
    if (!projectId || projectId->isEmpty())
        return std::nullopt;
    // The gateway runs the read in the workspace's repository: a path that
    // climbs out of it would read whatever the workspace machine holds.
    const QString relative = baselineKeyForm(path);
    if (!PathConfinement::isPlainRelative(relative))
        return std::nullopt;
    return std::pair<QString, QString>(*projectId, relative);
}

const GitDiffBaselineHelper::CachedBaseline *GitDiffBaselineHelper::freshEntry(const QString &key) const
{
    const auto it = m_cache.constFind(key);
    // An entry aged exactly 30000 ms is still fresh; store uses the same comparison when it drops
    // old ones.
    if (it == m_cache.cend() || Clock::instance().nowMs() - it->storedAtMs > kHeadCacheMs)
        return nullptr;
    // Points into the hash, so it holds only until the cache next changes. Callers copy the text
    // out at once, before any store or suspension.
    return &*it;
}

std::optional<QString> GitDiffBaselineHelper::headContent(const std::optional<QString> &projectRoot,
                                                          const QString &path)
{
    // Unlocked: the cache and the fetches it starts belong to the UI thread.
    ORVANE_ASSERT(onUiThread());
    const auto request = headRequest(projectRoot, path);
    if (!request)
        return std::nullopt;
    // The zero character keeps the two parts apart: without it, project "ab" with path "c" and
    // project "a" with path "bc" would share a key.
    const QString key = request->first + QChar(0) + request->second;
    if (const CachedBaseline *entry = freshEntry(key))
        return entry->text;
    prefetch(key, request->first, request->second);
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> GitDiffBaselineHelper::headContentAsync(std::optional<QString> projectRoot,
                                                                            QString path)
{
    ORVANE_ASSERT(onUiThread());
    const auto request = headRequest(projectRoot, path);
    if (!request)
        co_return std::nullopt;
    const QString key = request->first + QChar(0) + request->second;
    if (const CachedBaseline *entry = freshEntry(key))
        co_return entry->text;
    // A prefetch of the key may be running; this caller reads on its own,
    // and whichever read stores last wins.
    auto read = readHead(request->first, request->second);
    std::optional<QString> text = co_await std::move(read);
    store(key, text);
    co_return text;
}

void GitDiffBaselineHelper::prefetch(const QString &key, const QString &projectId, const QString &relative)
{
    // Repeated misses before the answer arrives share one read.
    if (m_inFlight.contains(key))
        return;
    // Marked before prefetchBody starts: a read that finishes at once removes the key during that
    // call, and inserting it afterwards would block later prefetches of the key.
    m_inFlight.insert(key);
    spawn(prefetchBody(key, projectId, relative), QStringLiteral("GitDiffBaselineHelper.prefetch"));
}

QCoro::Task<void> GitDiffBaselineHelper::prefetchBody(QString key, QString projectId, QString path)
{
    auto read = readHead(projectId, path);
    std::optional<QString> text = co_await std::move(read);
    store(key, std::move(text));
    // Reached after a failed read as well, because readHead turns exceptions into none; otherwise
    // the key would stay marked.
    m_inFlight.remove(key);
}

QCoro::Task<std::optional<QString>> GitDiffBaselineHelper::readHead(QString projectId, QString path)
{
    std::optional<QString> text;
    try {
        // Without a reader the text stays absent, and the callers store that like any other
        // answer.
        if (m_reader) {
            auto read = m_reader(projectId, path);
            text = co_await std::move(read);
        }
    } catch (const std::exception &error) {
        log(QStringLiteral("GitDiffBaselineHelper: ") + QString::fromUtf8(error.what()));
    } catch (...) {
        log(QStringLiteral("GitDiffBaselineHelper: unknown error"));
    }
    co_return text;
}

void GitDiffBaselineHelper::store(const QString &key, std::optional<QString> text)
{
    const qint64 now = Clock::instance().nowMs();
    // Keeps the cache at 128 entries or fewer. Expired entries go first; if all are still fresh,
    // the whole cache is emptied, which costs new reads but no wrong answers.
    if (m_cache.size() >= kHeadCacheEntries) {
        for (auto it = m_cache.begin(); it != m_cache.end();) {
            if (now - it->storedAtMs > kHeadCacheMs)
                it = m_cache.erase(it);
            else
                ++it;
        }
        if (m_cache.size() >= kHeadCacheEntries)
            m_cache.clear();
    }
    m_cache.insert(key, {std::move(text), now});
}

} // namespace orvane
