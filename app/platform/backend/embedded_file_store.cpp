/*
 * Keeps named objects as files under one root folder: an object's path becomes a folder, and its
 * bytes sit there in a file of one fixed name, so an object can also have others stored below it.
 * The coroutine operations share a sequence: wait for the planned-failure hook, check the caller
 * against the access rules, then turn the path into a folder and touch the disk. Reading by local
 * file address takes a separate synchronous way in, with the same caller check but no hook. The
 * rules look up stored document fields through the document store, which is held only weakly.
 */
#include "app/platform/backend/embedded_file_store.h"

#include "app/platform/backend/embedded_document_store.h"
#include "app/platform/backend/store_access_rules.h"

#include "app/core/path_confinement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace orvane {

namespace {

FileStoreError objectNotFound(const QString &path)
{
    return FileStoreError(QStringLiteral("object-not-found"),
                          QStringLiteral("No object exists at the desired reference: ") + path);
}

// Copies in chunks of 1 MiB, so a large object is never held whole in memory. The target is a
// QSaveFile: a throw before commit() drops the partial copy and leaves an earlier file at that
// path as it was.
void copyFileContents(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw FileStoreError(QStringLiteral("unknown"), QStringLiteral("Cannot read ") + from);
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        throw FileStoreError(QStringLiteral("unknown"), QStringLiteral("Cannot write ") + to);
    QByteArray chunk;
    while (!(chunk = source.read(1 << 20)).isEmpty()) {
        if (target.write(chunk) != chunk.size())
            throw FileStoreError(QStringLiteral("unknown"), QStringLiteral("Cannot write ") + to);
    }
    if (!target.commit())
        throw FileStoreError(QStringLiteral("unknown"), QStringLiteral("Cannot write ") + to);
}

} // namespace

EmbeddedFileStore::EmbeddedFileStore(QString rootFolder) : m_root(QDir::cleanPath(std::move(rootFolder))) {}

QString EmbeddedFileStore::defaultRootFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/file_store");
}

// Turns an object name into its folder, or throws "invalid-argument". With allowRoot, trailing
// slashes are dropped first, so "a/" gives the folder of "a", and "" or "/" gives the root.
// Without it, "a/" is refused for its empty last segment.
QString EmbeddedFileStore::folderFor(const QString &path, bool allowRoot) const
{
    QString name = path;
    if (allowRoot) {
        while (name.endsWith(u'/'))
            name.chop(1);
        if (name.isEmpty())
            return m_root;
    }
    const auto refuse = [&] {
        return FileStoreError(QStringLiteral("invalid-argument"), QStringLiteral("Invalid object name: ") + path);
    };
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(QChar(0)))
        throw refuse();
    for (const QString &segment : name.split(u'/')) {
        // The data file's own name cannot be a segment: a folder of that name would take the place
        // where the parent object's bytes are kept.
        if (segment.isEmpty() || PathConfinement::isDotsOnly(segment) || segment == kDataFileName)
            throw refuse();
    }
    const auto folder = PathConfinement::resolve(m_root, name);
    if (!folder)
        throw refuse();
    return *folder;
}

// The non-throwing form of folderFor, for callers that treat a bad name like a missing object. A
// path returned here says nothing about whether the file exists.
std::optional<QString> EmbeddedFileStore::objectFile(const QString &path) const
{
    try {
        return folderFor(path) + u'/' + kDataFileName;
    } catch (const FileStoreError &) {
        return std::nullopt;
    }
}

bool EmbeddedFileStore::holdsObjectFile(const QString &localFile) const
{
    const QFileInfo info(localFile);
    return info.fileName() == kDataFileName && PathConfinement::isInside(m_root, info.absoluteFilePath()) &&
           info.isFile();
}

// Until a caller source is set, callerMay allows everything. The weak pointer means this store
// does not keep the document store alive.
void EmbeddedFileStore::bindCallers(StoreCallerSource caller, std::weak_ptr<EmbeddedDocumentStore> documents)
{
    m_caller = std::move(caller);
    m_documents = std::move(documents);
}

bool EmbeddedFileStore::callerMay(const QString &path, StoreAccessRules::FileAccess access) const
{
    if (!m_caller)
        return true;
    // The caller is asked for anew at each check, so a change of user takes effect on the next
    // operation. Once the document store is gone, the rules have nothing to read and access is
    // denied.
    const auto documents = m_documents.lock();
    return documents && StoreAccessRules::allowsFile(m_caller(), path, access, documents->ruleReader());
}

// Tells the rules whether a write replaces an object or makes a new one. An invalid name counts as
// Create here; folderFor rejects it later in the write.
StoreAccessRules::FileAccess EmbeddedFileStore::writeAccess(const QString &path) const
{
    const std::optional<QString> file = objectFile(path);
    return file && QFileInfo(*file).isFile() ? StoreAccessRules::FileAccess::Overwrite
                                             : StoreAccessRules::FileAccess::Create;
}

// Every operation: the planned failure first, then the caller's check, both
// before anything is read or changed.
QCoro::Task<void> EmbeddedFileStore::fault(QString operation, QString path, StoreAccessRules::FileAccess access)
{
    if (m_faultHook)
        co_await m_faultHook(operation, path);
    if (!callerMay(path, access))
        throw FileStoreError(QStringLiteral("unauthorized"),
                             QStringLiteral("User does not have permission to access ") + path + QLatin1Char('.'));
}

QCoro::Task<QByteArray> EmbeddedFileStore::getData(QString path, qint64 maxSize)
{
    co_await fault(QStringLiteral("getData"), path, StoreAccessRules::FileAccess::Read);
    const QString file = folderFor(path) + u'/' + kDataFileName;
    const QFileInfo info(file);
    if (!info.isFile())
        throw objectNotFound(path);
    // The size is checked before reading, so an oversized object is never loaded. One of exactly
    // maxSize bytes is still returned.
    if (info.size() > maxSize)
        throw FileStoreError(QStringLiteral("unknown"),
                             QStringLiteral("The object is larger than the maximum size of data allowed (%1 bytes).")
                                 .arg(maxSize));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw FileStoreError(QStringLiteral("unknown"), QStringLiteral("Cannot read the object."));
    co_return f.readAll();
}

QCoro::Task<void> EmbeddedFileStore::writeToFile(QString path, QString localFile)
{
    co_await fault(QStringLiteral("writeToFile"), path, StoreAccessRules::FileAccess::Read);
    const QString file = folderFor(path) + u'/' + kDataFileName;
    if (!QFileInfo(file).isFile())
        throw objectNotFound(path);
    copyFileContents(file, localFile);
}

QCoro::Task<void> EmbeddedFileStore::putData(QString path, QByteArray data)
{
    co_await fault(QStringLiteral("putData"), path, writeAccess(path));
    const QString folder = folderFor(path);
    // mkpath also succeeds when the folder is already there, as it is when overwriting or when
    // other objects lie below this one.
    if (!QDir().mkpath(folder))
        throw FileStoreError(QStringLiteral("unknown"), QStringLiteral("Cannot create the object's folder."));
    QSaveFile file(folder + u'/' + kDataFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw FileStoreError(QStringLiteral("unknown"), QStringLiteral("Cannot store the object."));
}

QCoro::Task<void> EmbeddedFileStore::putFile(QString path, QString localFile)
{
    co_await fault(QStringLiteral("putData"), path, writeAccess(path));
    const QString folder = folderFor(path);
    if (!QDir().mkpath(folder))
        throw FileStoreError(QStringLiteral("unknown"), QStringLiteral("Cannot create the object's folder."));
    copyFileContents(localFile, folder + u'/' + kDataFileName);
}

std::optional<QString> EmbeddedFileStore::localAddressOf(const QString &path) const
{
    const auto file = objectFile(path);
    if (!file || !QFileInfo(*file).isFile())
        return std::nullopt;
    return QUrl::fromLocalFile(*file).toString(QUrl::FullyEncoded);
}

// Gives the bytes behind an address such as localAddressOf makes. A malformed address, a foreign
// file, a refused caller and a failed read all return nullopt, so the result does not tell them
// apart.
std::optional<QByteArray> EmbeddedFileStore::readLocalAddress(const QString &address) const
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty())
        return std::nullopt;
    // Cleaning resolves ".." segments before the test that the file lies inside the root.
    const QString file = QDir::cleanPath(url.toLocalFile());
    // Only this store's own object files; nothing else on the disk. The
    // address names its object, which is checked as a read of it.
    if (!holdsObjectFile(file))
        return std::nullopt;
    // Recovers the object name for the rules: the data file in <root>/a/b belongs to object "a/b".
    const QString object = QDir(m_root).relativeFilePath(QFileInfo(file).absolutePath());
    if (!callerMay(object, StoreAccessRules::FileAccess::Read))
        return std::nullopt;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

QCoro::Task<void> EmbeddedFileStore::deleteObject(QString path)
{
    co_await fault(QStringLiteral("delete"), path, StoreAccessRules::FileAccess::Delete);
    const QString folder = folderFor(path);
    const QString file = folder + u'/' + kDataFileName;
    if (!QFileInfo(file).isFile())
        throw objectNotFound(path);
    if (!QFile::remove(file))
        throw FileStoreError(QStringLiteral("unknown"), QStringLiteral("Cannot delete the object."));
    // Folders left empty go too, so listings do not show them.
    QDir dir(folder);
    // Climbs to the parent before removing the child by name, and stops at the root, at a folder
    // still in use or at a failed removal. Deleting "a/b/c" when "a" also holds "a/d" removes "c"
    // and "b" but keeps "a".
    while (QDir::cleanPath(dir.absolutePath()) != m_root && dir.isEmpty()) {
        const QString name = dir.dirName();
        if (!dir.cdUp() || !dir.rmdir(name))
            break;
    }
}

QCoro::Task<FileStoreListing> EmbeddedFileStore::list(QString folder, int maxResults,
                                                      std::optional<QString> pageToken)
{
    co_await fault(QStringLiteral("list"), folder, StoreAccessRules::FileAccess::Read);
    const QString dirPath = folderFor(folder, true);
    QString prefix = folder;
    while (prefix.endsWith(u'/'))
        prefix.chop(1);
    if (!prefix.isEmpty())
        prefix += u'/';
    // Items and sub-folders in one sorted walk; the page token is the
    // position in it.
    struct Entry {
        QString name;
        bool isPrefix;
    };
    std::vector<Entry> entries;
    const QDir dir(dirPath);
    // One child can give two entries: with objects "a/b" and "a/b/c", listing "a" yields item
    // "a/b" and prefix "a/b/". The sorted order matters because page tokens count positions in it.
    for (const QString &child : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        const QDir childDir(dir.filePath(child));
        if (QFileInfo(childDir.filePath(kDataFileName)).isFile())
            entries.push_back({prefix + child, false});
        if (!childDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
            entries.push_back({prefix + child + u'/', true});
    }
    bool ok = true;
    const qsizetype start = pageToken ? pageToken->toLongLong(&ok) : 0;
    if (!ok || start < 0)
        throw FileStoreError(QStringLiteral("invalid-argument"), QStringLiteral("Invalid page token."));
    FileStoreListing listing;
    // At least one entry is taken even for a maxResults of zero or less, so paging always
    // advances. With five entries and maxResults 2, the tokens are "2", then "4", then none; a
    // start past the end gives an empty last page.
    const qsizetype end = std::min<qsizetype>(qsizetype(entries.size()), start + std::max(1, maxResults));
    for (qsizetype i = start; i < end; ++i)
        (entries[size_t(i)].isPrefix ? listing.prefixes : listing.items).append(entries[size_t(i)].name);
    if (end < qsizetype(entries.size()))
        listing.nextPageToken = QString::number(end);
    co_return listing;
}

} // namespace orvane
