/*
 * Keeps an in-memory mirror of one cloud project's file tree, for use on the UI thread. Paths pass
 * through _normalize to become keys, and a path's status follows from which containers of the
 * shared State hold its key. publishListing fills in the names first; pullFromGateway then reads
 * the texts and swaps the pulled tree in. Writes and removals of files made by other code are
 * stamped with a serial, so a pull that was running meanwhile can lay them over its own older
 * result.
 */
#include "app/workspace/cloud_workspace_file_cache.h"

#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/orvane_assert.h"
#include "app/core/ui_thread.h"
#include "app/platform/project_new_file_types_helper.h"
#include "app/workspace/cloud_file_routes.h"

#include <algorithm>

namespace orvane {

namespace {
// Sets how many text reads pullFromGateway does per event loop turn: it yields before the 64th,
// the 128th and so on.
constexpr int kPullReadsPerTurn = 64;
} // namespace

// A key in files has its text here, one in listedFiles is a text path without loaded content, and
// one in binaryKnown exists as binary, with or without its bytes in binaryBytes.
struct CloudWorkspaceFileCache::State {
    std::optional<QString> projectId;
    QHash<QString, QString> files;
    QSet<QString> listedFiles;
    QSet<QString> directories;
    QSet<QString> binaryKnown;
    // Listed texts above the size limit (also in listedFiles).
    QSet<QString> tooLarge;
    // Least recently used first.
    QStringList binaryOrder;
    // Its keys are also in binaryOrder, so the two must change together.
    QHash<QString, QByteArray> binaryBytes;
    // Serial of the last write or removal of each key, so that a full pull
    // keeps what was written while it ran.
    quint64 writeSerial = 0;
    QHash<QString, quint64> writtenAt;
};

CloudWorkspaceFileCache::State &CloudWorkspaceFileCache::state()
{
    // Unlocked: every accessor comes through here, and a worker that reads
    // the mirror would race the gateway replies that fill it.
    ORVANE_ASSERT(onUiThread());
    static State s;
    return s;
}

QString CloudWorkspaceFileCache::_normalize(const QString &path)
{
    QString p = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')).trimmed();
    qsizetype lead = 0;
    while (lead < p.size() && p.at(lead) == QLatin1Char('/'))
        ++lead;
    p = p.mid(lead);
    if (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

// Looks at the raw entry, because _normalize would strip the leading slash and turn "/etc/x" into
// "etc/x". Drive prefixes such as "C:" and ".." segments are refused as well; a name like "a..b"
// passes, since whole segments are compared.
bool CloudWorkspaceFileCache::_isSafeListingEntry(const QString &entry)
{
    if (entry.contains(QChar(0)))
        return false;
    const QString p = QString(entry).replace(QLatin1Char('\\'), QLatin1Char('/')).trimmed();
    if (p.startsWith(QLatin1Char('/')) || (p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter()))
        return false;
    const QStringList segments = p.split(QLatin1Char('/'));
    return std::none_of(segments.cbegin(), segments.cend(), [](const QString &s) { return s == QLatin1String(".."); });
}

std::optional<QString> CloudWorkspaceFileCache::projectId()
{
    return state().projectId;
}

void CloudWorkspaceFileCache::clear()
{
    state() = State{};
}

// Does nothing when the project stays the same, so held content survives. On a switch writeSerial
// keeps counting, since a pull in progress compares its start serial with later stamps.
void CloudWorkspaceFileCache::_ensureProject(const QString &projectId)
{
    State &s = state();
    const QString id = projectId.trimmed();
    if (s.projectId && *s.projectId == id)
        return;
    if (s.projectId) {
        s.files.clear();
        s.listedFiles.clear();
        s.directories.clear();
        s.binaryKnown.clear();
        s.tooLarge.clear();
        s.binaryOrder.clear();
        s.binaryBytes.clear();
        s.writtenAt.clear();
    }
    s.projectId = id;
}

// For "a/b/c.txt" this adds "a/b" and then "a". The loop runs while slash is above 0, so slash - 1
// does not become negative, which lastIndexOf would count from the end.
void CloudWorkspaceFileCache::_addParentDirs(const QString &key)
{
    State &s = state();
    qsizetype slash = key.lastIndexOf(QLatin1Char('/'));
    while (slash > 0) {
        s.directories.insert(key.left(slash));
        slash = key.lastIndexOf(QLatin1Char('/'), slash - 1);
    }
}

void CloudWorkspaceFileCache::_noteWrite(const QString &key)
{
    State &s = state();
    s.writtenAt.insert(key, ++s.writeSerial);
}

// Marks the key before the size check, so a file above maxBinaryBytes still exists by name
// although its bytes are not stored.
void CloudWorkspaceFileCache::_rememberBinary(const QString &key, const QByteArray &bytes)
{
    State &s = state();
    s.binaryKnown.insert(key);
    _addParentDirs(key);
    if (bytes.size() > maxBinaryBytes)
        return;
    // Taking the key out first keeps it in the order once; a second copy would count as another
    // entry and cause early eviction.
    s.binaryOrder.removeAll(key);
    s.binaryOrder.append(key);
    s.binaryBytes.insert(key, bytes);
    // Eviction drops the bytes but leaves the binaryKnown mark, so the path still exists and
    // loadBytes can fetch it again.
    while (s.binaryOrder.size() > maxBinaryEntries)
        s.binaryBytes.remove(s.binaryOrder.takeFirst());
}

std::optional<QString> CloudWorkspaceFileCache::content(const QString &path)
{
    const auto it = state().files.constFind(_normalize(path));
    if (it == state().files.cend())
        return std::nullopt;
    return *it;
}

bool CloudWorkspaceFileCache::fileExists(const QString &path)
{
    const QString key = _normalize(path);
    if (key.isEmpty())
        return false;
    const State &s = state();
    return s.files.contains(key) || s.listedFiles.contains(key) || s.binaryKnown.contains(key) ||
           s.binaryBytes.contains(key);
}

// True for a text that a listing named and whose content has not arrived. Files over the size
// limit are left out, as no text is on its way for them.
bool CloudWorkspaceFileCache::isAwaitingContent(const QString &path)
{
    const QString key = _normalize(path);
    const State &s = state();
    return s.listedFiles.contains(key) && !s.tooLarge.contains(key) && !s.files.contains(key) &&
           !s.binaryKnown.contains(key) && !s.binaryBytes.contains(key);
}

bool CloudWorkspaceFileCache::isTooLargeToHold(const QString &path)
{
    const State &s = state();
    const QString key = _normalize(path);
    return s.tooLarge.contains(key) && !s.files.contains(key);
}

bool CloudWorkspaceFileCache::directoryExists(const QString &path)
{
    const QString key = _normalize(path);
    if (key.isEmpty())
        return false;
    const State &s = state();
    if (s.directories.contains(key))
        return true;
    // The closing slash keeps "src" from matching "src2/a.txt". The scan finds folders known just
    // through a path below them.
    const QString prefix = key + QLatin1Char('/');
    const auto under = [&prefix](const QString &k) { return k.startsWith(prefix); };
    const QList<QString> fileKeys = s.files.keys();
    const QList<QString> byteKeys = s.binaryBytes.keys();
    return std::any_of(fileKeys.cbegin(), fileKeys.cend(), under) ||
           std::any_of(s.listedFiles.cbegin(), s.listedFiles.cend(), under) ||
           std::any_of(s.binaryKnown.cbegin(), s.binaryKnown.cend(), under) ||
           std::any_of(byteKeys.cbegin(), byteKeys.cend(), under) ||
           std::any_of(s.directories.cbegin(), s.directories.cend(), under);
}

QStringList CloudWorkspaceFileCache::filePaths()
{
    const State &s = state();
    QSet<QString> all(s.listedFiles);
    for (auto it = s.files.cbegin(); it != s.files.cend(); ++it)
        all.insert(it.key());
    all.unite(s.binaryKnown);
    for (auto it = s.binaryBytes.cbegin(); it != s.binaryBytes.cend(); ++it)
        all.insert(it.key());
    // Hash order is not stable, so the paths are sorted for a repeatable result.
    QStringList sorted(all.cbegin(), all.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// An empty path means the whole project, and the path of a file yields just that file.
QStringList CloudWorkspaceFileCache::filesUnder(const QString &path)
{
    const QString key = _normalize(path);
    if (key.isEmpty())
        return filePaths();
    if (fileExists(key))
        return {key};
    const QString prefix = key + QLatin1Char('/');
    QStringList under;
    for (const QString &p : filePaths()) {
        if (p.startsWith(prefix))
            under.append(p);
    }
    return under;
}

// A hit moves the key to the most recently used end and so delays its eviction. byteLength goes
// through here and has the same effect.
std::optional<QByteArray> CloudWorkspaceFileCache::bytes(const QString &path)
{
    State &s = state();
    const QString key = _normalize(path);
    const auto it = s.binaryBytes.constFind(key);
    if (it == s.binaryBytes.cend())
        return std::nullopt;
    const QByteArray held = *it;
    s.binaryOrder.removeAll(key);
    s.binaryOrder.append(key);
    return held;
}

std::optional<qint64> CloudWorkspaceFileCache::byteLength(const QString &path)
{
    const auto held = bytes(path);
    if (!held)
        return std::nullopt;
    return held->size();
}

// Text replaces what was known about the key: it leaves the listed, too-large and binary
// containers, so isAwaitingContent and bytes stop reporting it.
void CloudWorkspaceFileCache::putFile(const QString &text, const QString &path, const QString &projectId)
{
    const QString key = _normalize(path);
    if (key.isEmpty())
        return;
    _ensureProject(projectId);
    State &s = state();
    s.files.insert(key, text);
    s.listedFiles.remove(key);
    s.tooLarge.remove(key);
    s.binaryKnown.remove(key);
    s.binaryBytes.remove(key);
    s.binaryOrder.removeAll(key);
    _addParentDirs(key);
    _noteWrite(key);
}

void CloudWorkspaceFileCache::putBinary(const QByteArray &data, const QString &path, const QString &projectId)
{
    const QString key = _normalize(path);
    if (key.isEmpty())
        return;
    _ensureProject(projectId);
    state().files.remove(key);
    state().listedFiles.remove(key);
    _rememberBinary(key, data);
    _noteWrite(key);
}

void CloudWorkspaceFileCache::putDirectory(const QString &path, const QString &projectId)
{
    const QString key = _normalize(path);
    if (key.isEmpty())
        return;
    _ensureProject(projectId);
    state().directories.insert(key);
    _addParentDirs(key);
}

void CloudWorkspaceFileCache::removePath(const QString &path)
{
    const QString key = _normalize(path);
    if (key.isEmpty())
        return;
    State &s = state();
    const QString prefix = key + QLatin1Char('/');
    const auto hit = [&](const QString &k) { return k == key || k.startsWith(prefix); };
    // keys() returns a separate list, so entries can be removed inside the loop.
    for (const QString &k : s.files.keys()) {
        if (hit(k)) {
            s.files.remove(k);
            _noteWrite(k);
        }
    }
    for (const QString &k : s.binaryBytes.keys()) {
        if (hit(k)) {
            s.binaryBytes.remove(k);
            s.binaryOrder.removeAll(k);
            _noteWrite(k);
        }
    }
    for (auto *set : {&s.binaryKnown, &s.directories, &s.listedFiles, &s.tooLarge}) {
        for (auto it = set->begin(); it != set->end();) {
            if (hit(*it)) {
                // Stamped before the erase, because the key behind the iterator is gone
                // afterwards. Files that are listed but not yet read get their stamp here, which
                // lets a running pull drop them.
                _noteWrite(*it);
                it = set->erase(it);
            } else {
                ++it;
            }
        }
    }
    // Stamps the path even if nothing was held for it, so a pull that has read it already does not
    // bring it back.
    _noteWrite(key);
}

// Works in two steps: matches are taken out first and go back under their new keys after the loop.
// Inserting during the loop would disturb the iteration, and a rename from "a" to "a/b" could move
// the same entry twice.
void CloudWorkspaceFileCache::renamePath(const QString &oldPath, const QString &newPath)
{
    const QString from = _normalize(oldPath);
    const QString to = _normalize(newPath);
    if (from.isEmpty() || to.isEmpty() || from == to)
        return;
    State &s = state();
    const QString prefix = from + QLatin1Char('/');
    const auto moved = [&](const QString &k) -> std::optional<QString> {
        if (k == from)
            return to;
        // With "src" renamed to "lib", "src/ui/a.txt" becomes "lib" plus "/ui/a.txt", since the
        // cut keeps the slash.
        if (k.startsWith(prefix))
            return to + k.mid(from.size());
        return std::nullopt;
    };

    QHash<QString, QString> texts;
    for (auto it = s.files.begin(); it != s.files.end();) {
        if (const auto target = moved(it.key())) {
            texts.insert(*target, it.value());
            // The old key counts as removed, so a pull that read it before the rename does not
            // restore it.
            _noteWrite(it.key());
            it = s.files.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        s.files.insert(it.key(), it.value());
        _addParentDirs(it.key());
        _noteWrite(it.key());
    }

    QSet<QString> marks;
    for (auto it = s.binaryKnown.begin(); it != s.binaryKnown.end();) {
        if (const auto target = moved(*it)) {
            marks.insert(*target);
            it = s.binaryKnown.erase(it);
        } else {
            ++it;
        }
    }
    s.binaryKnown.unite(marks);

    QList<std::pair<QString, QByteArray>> movedBytes;
    // Walks a copy from least to most recently used, so moved entries keep their order among
    // themselves but end up as the most recent ones.
    for (const QString &k : QStringList(s.binaryOrder)) {
        if (const auto target = moved(k)) {
            movedBytes.append({*target, s.binaryBytes.take(k)});
            s.binaryOrder.removeAll(k);
        }
    }
    for (const auto &[key, data] : movedBytes) {
        s.binaryOrder.removeAll(key);
        s.binaryOrder.append(key);
        s.binaryBytes.insert(key, data);
        _noteWrite(key);
    }

    QSet<QString> folders;
    for (auto it = s.directories.begin(); it != s.directories.end();) {
        if (const auto target = moved(*it)) {
            folders.insert(*target);
            it = s.directories.erase(it);
        } else {
            ++it;
        }
    }
    for (const QString &folder : std::as_const(folders)) {
        s.directories.insert(folder);
        _addParentDirs(folder);
    }
}

// Replaces the listed names and folders but keeps held texts. Blank project ids are ignored.
void CloudWorkspaceFileCache::publishListing(const QStringList &listing, const QString &projectId)
{
    if (projectId.trimmed().isEmpty())
        return;
    _ensureProject(projectId);
    State &s = state();
    s.listedFiles.clear();
    s.directories.clear();
    for (const QString &entry : listing) {
        if (!_isSafeListingEntry(entry))
            continue;
        const QString key = _normalize(entry);
        if (key.isEmpty())
            continue;
        if (entry.trimmed().endsWith(QLatin1Char('/'))) {
            s.directories.insert(key);
        } else if (ProjectNewFileTypesHelper::isEditableTextPath(key)) {
            // A text already held is not listed again, because listedFiles stands for texts
            // without content.
            if (!s.files.contains(key))
                s.listedFiles.insert(key);
            _addParentDirs(key);
        } else {
            s.binaryKnown.insert(key);
            _addParentDirs(key);
        }
    }
}

// Sets the project id directly and leaves writtenAt and writeSerial alone, so stamps made during a
// pull outlast the swap.
void CloudWorkspaceFileCache::replaceProject(const QStringList &directories, const QHash<QString, QString> &files,
                                             const QString &projectId)
{
    State &s = state();
    s.projectId = projectId.trimmed();
    s.listedFiles.clear();
    s.files.clear();
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString key = _normalize(it.key());
        if (!key.isEmpty())
            s.files.insert(key, it.value());
    }
    s.directories.clear();
    for (const QString &folder : directories) {
        const QString key = _normalize(folder);
        if (!key.isEmpty())
            s.directories.insert(key);
    }
    // Binary and size marks are wiped here, so pullFromGateway has to add its own after this call.
    s.binaryKnown.clear();
    s.tooLarge.clear();
    s.binaryBytes.clear();
    s.binaryOrder.clear();
    // Runs after directories has been cleared and refilled, or the parent folders would be lost.
    for (auto it = s.files.cbegin(); it != s.files.cend(); ++it)
        _addParentDirs(it.key());
}

// Publishes the names, reads the texts one at a time, then replaces the tree. An error from
// listFiles reaches the caller before the cache is touched, while an error from a single read
// affects that file alone.
QCoro::Task<void> CloudWorkspaceFileCache::pullFromGateway(QString projectId, std::function<void()> onListingReady)
{
    const QString id = projectId.trimmed();
    if (id.isEmpty())
        co_return;
    // A copy, so the whole pull uses the same routes even if install changes them during an await.
    const CloudFileRoutes routes = CloudFileRoutes::current();
    const QStringList listing = co_await routes.listFiles(id);
    publishListing(listing, id);
    if (onListingReady)
        onListingReady();
    // Taken before the first read: stamps above this number belong to writes made while the reads
    // ran.
    const quint64 startSerial = state().writeSerial;

    QStringList folders;
    QHash<QString, QString> texts;
    QStringList binaries;
    QStringList tooLarge;
    QList<std::pair<QString, QByteArray>> newBytes;
    int readsSinceYield = 0;
    for (const QString &entry : listing) {
        if (!_isSafeListingEntry(entry))
            continue;
        const QString key = _normalize(entry);
        if (key.isEmpty())
            continue;
        if (entry.trimmed().endsWith(QLatin1Char('/'))) {
            folders.append(key);
            continue;
        }
        // Longer keys are left out of the pulled tree; folders were handled above and are not held
        // to this limit.
        if (key.size() > maxPulledKeyLength)
            continue;
        if (!ProjectNewFileTypesHelper::isEditableTextPath(key)) {
            binaries.append(key);
            continue;
        }
        // Reads that answer at once (an in-process workspace) would hold the
        // window for the whole tree of a large project.
        if (++readsSinceYield == kPullReadsPerTurn) {
            readsSinceYield = 0;
            co_await nextEventLoopTurn();
        }
        try {
            const WorkspaceFileReadResult reply = co_await routes.readFileResult(id, key);
            // The name promised text, but the reply decides: bytes or a base64 encoding make the
            // file binary.
            if (reply.encoding != QLatin1String("base64") && reply.bytes.isEmpty()) {
                texts.insert(key, reply.content);
            } else {
                binaries.append(key);
                if (!reply.bytes.isEmpty())
                    newBytes.append(std::make_pair(key, reply.bytes));
            }
        } catch (...) {
            // An unreadable file drops out of the held tree; one the gateway
            // will not send for its size stays listed, without its text.
            if (errorText(std::current_exception()).contains(QLatin1String("file_too_large")))
                tooLarge.append(key);
        }
    }

    // What other code wrote into the cache while the reads ran is newer than
    // what the pull read: take it over the pulled state.
    struct Written {
        QString key;
        std::optional<QString> text;
        std::optional<QByteArray> bytes;
        bool binary = false;
    };
    // Nothing is awaited from here to the end, so no other UI-thread code can write between this
    // snapshot and its return into the new tree. An await added below would break that.
    QList<Written> written;
    const bool sameProject = state().projectId && *state().projectId == id;
    if (sameProject) {
        for (auto it = state().writtenAt.cbegin(); it != state().writtenAt.cend(); ++it) {
            // With a start serial of 5, a write stamped 6 is kept, while one stamped 5 gives way
            // to the pulled content.
            if (it.value() <= startSerial)
                continue;
            const QString &key = it.key();
            // Member by member: g++ 12 mishandles braced temporaries of
            // such records inside coroutines.
            Written w;
            w.key = key;
            w.text = content(key);
            // Reads the hash directly, because bytes() would change the eviction order.
            if (state().binaryBytes.contains(key))
                w.bytes = state().binaryBytes.value(key);
            w.binary = state().binaryKnown.contains(key);
            written.append(w);
        }
    }

    replaceProject(folders, texts, id);
    for (const QString &key : std::as_const(tooLarge)) {
        // Being in both sets, the file exists and shows as too large, and isAwaitingContent is
        // false for it.
        state().listedFiles.insert(key);
        state().tooLarge.insert(key);
        _addParentDirs(key);
    }
    for (const QString &key : std::as_const(binaries)) {
        state().binaryKnown.insert(key);
        _addParentDirs(key);
    }
    for (const auto &[key, data] : std::as_const(newBytes))
        _rememberBinary(key, data);

    State &s = state();
    // Text is tried first, then bytes, then the bare binary mark. A key with none of them was
    // removed or renamed away, so its pulled copy is dropped.
    for (const Written &w : std::as_const(written)) {
        if (w.text) {
            s.files.insert(w.key, *w.text);
            s.binaryKnown.remove(w.key);
            s.binaryBytes.remove(w.key);
            s.binaryOrder.removeAll(w.key);
            _addParentDirs(w.key);
        } else if (w.bytes) {
            s.files.remove(w.key);
            _rememberBinary(w.key, *w.bytes);
        } else if (w.binary) {
            s.files.remove(w.key);
            s.binaryKnown.insert(w.key);
            _addParentDirs(w.key);
        } else {
            s.files.remove(w.key);
            s.binaryKnown.remove(w.key);
            s.binaryBytes.remove(w.key);
            s.binaryOrder.removeAll(w.key);
        }
    }
}

// Refreshes the given paths without replacing the tree. Results go through putFile and putBinary
// and are stamped, so a full pull running at the same time keeps them.
QCoro::Task<void> CloudWorkspaceFileCache::pullPathsFromGateway(QStringList paths, QString projectId)
{
    const QString id = projectId.trimmed();
    if (id.isEmpty())
        co_return;
    _ensureProject(id);
    const CloudFileRoutes routes = CloudFileRoutes::current();
    for (const QString &path : std::as_const(paths)) {
        const QString key = _normalize(path);
        if (key.isEmpty())
            continue;
        try {
            const WorkspaceFileReadResult reply = co_await routes.readFileResult(id, key);
            if (reply.bytes.isEmpty())
                putFile(reply.content, key, id);
            else
                putBinary(reply.bytes, key, id);
        } catch (...) {
            // A path that cannot be read leaves the cache, together with anything held below it,
            // and the loop goes on with the next one.
            removePath(key);
        }
    }
}

// Serves held bytes without a request. Fetched bytes are cached, while a text reply is returned as
// UTF-8 and not cached; an empty reply or an error gives nullopt.
QCoro::Task<std::optional<QByteArray>> CloudWorkspaceFileCache::loadBytes(QString path, QString projectId)
{
    try {
        if (const auto held = bytes(path))
            co_return held;
        const QString key = _normalize(path);
        const WorkspaceFileReadResult reply = co_await CloudFileRoutes::current().readFileResult(projectId.trimmed(), key);
        if (!reply.bytes.isEmpty()) {
            _rememberBinary(key, reply.bytes);
            co_return reply.bytes;
        }
        if (reply.content.isEmpty())
            co_return std::nullopt;
        co_return reply.content.toUtf8();
    } catch (...) {
        log(QStringLiteral("CloudWorkspaceFileCache.loadBytes: ") + errorText(std::current_exception()));
    }
    co_return std::nullopt;
}

} // namespace orvane
