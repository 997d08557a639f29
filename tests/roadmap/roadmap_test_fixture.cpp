/*
 * Supplies the board tests with a file store whose uploads can be made to fail, a client that
 * writes as its signed-in user, and a world holding the clock, store and files. The file store
 * passes its work to a folder-backed one and keeps a list of the uploaded paths. Tests seed items
 * through itemDocument and call settle to let listeners and due timers run.
 */
#include "tests/roadmap/roadmap_test_fixture.h"

#include "app/platform/backend/file_store.h"
#include "app/platform/backend/timestamp.h"

#include <QFile>

namespace orvane::test {

QStringList FailingFileStore::objects() const { return m_objects; }

// Matches by substring, so "b.png" in `failing` also stops an upload to "x/ab.png". The list is
// read on each upload, which lets a test change it between attempts.
void FailingFileStore::failIfPlanned(const QString &path) const
{
    for (const QString &part : failing) {
        if (path.contains(part))
            throw FileStoreError(QStringLiteral("retry-limit-exceeded"), QStringLiteral("The connection was lost."));
    }
}

QCoro::Task<QByteArray> FailingFileStore::getData(QString path, qint64 maxSize)
{
    co_return co_await m_inner.getData(path, maxSize);
}

QCoro::Task<void> FailingFileStore::writeToFile(QString path, QString localFile)
{
    co_await m_inner.writeToFile(path, localFile);
}

QCoro::Task<void> FailingFileStore::putData(QString path, QByteArray data)
{
    // Checked before the inner store is touched, so a planned failure leaves neither a stored
    // object nor an entry in the list.
    failIfPlanned(path);
    co_await m_inner.putData(path, data);
    // Recorded after the inner upload has succeeded. A second upload to the same path adds a
    // second entry, and deleteObject removes both.
    m_objects.append(path);
}

QCoro::Task<void> FailingFileStore::deleteObject(QString path)
{
    co_await m_inner.deleteObject(path);
    m_objects.removeAll(path);
}

QCoro::Task<FileStoreListing> FailingFileStore::list(QString folder, int maxResults, std::optional<QString> pageToken)
{
    co_return co_await m_inner.list(folder, maxResults, pageToken);
}

QCoro::Task<void> FailingFileStore::putFile(QString path, QString localFile)
{
    failIfPlanned(path);
    co_await m_inner.putFile(path, localFile);
    m_objects.append(path);
}

std::optional<QString> FailingFileStore::localAddressOf(const QString &path) const
{
    return m_inner.localAddressOf(path);
}

std::optional<QByteArray> FailingFileStore::readLocalAddress(const QString &address) const
{
    return m_inner.readLocalAddress(address);
}

RoadmapClient::RoadmapClient(StoreFixture &store, std::optional<UserModel> signedIn, CRUDFirebaseStorage *files)
{
    account.setUser(std::move(signedIn));
    ControllerRoadmap::Dependencies deps;
    // The controller gets the address of this object's own account, and the closure below captures
    // `this`, so a RoadmapClient must stay where it was built.
    deps.account = &account;
    deps.store = store.shared()->boundTo([this]() -> std::optional<StoreCaller> {
        // Read at each request, so a later change of user changes the caller too. With no user, or
        // one without a provider, the store sees an anonymous caller.
        const std::optional<UserModel> &user = account.user();
        if (!user || !user->userProvider)
            return std::nullopt;
        return StoreCaller{user->userProvider->uid, user->userProvider->uid + QStringLiteral("@x.dev")};
    });
    deps.files = files;
    controller = std::make_unique<ControllerRoadmap>(deps);
}

RoadmapWorld::RoadmapWorld()
{
    auth.setUser(FakeAuthClient::sampleUser(QStringLiteral("author")));
    files.setUploadTarget(QUrl(), QString(), &auth);
}

void RoadmapWorld::settle()
{
    // Listener calls go first because they may start timers. Advancing by zero fires what is due
    // without moving the time, and the second delivery carries whatever those timers wrote.
    StoreFixture::deliver();
    clock.advance(0);
    StoreFixture::deliver();
}

QString RoadmapWorld::makeFile(const QString &name, qint64 size)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    // Resizing sets the length without writing the bytes, which keeps large files cheap. A failure
    // throws, so a test does not go on with a missing file.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        throw std::runtime_error("cannot make the test file");
    return path;
}

QVariantMap RoadmapWorld::itemDocument(const QString &authorUid, QVariantMap extra)
{
    const QVariant now = QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(clock.nowMs()));
    QVariantMap map{{QStringLiteral("title"), QStringLiteral("Dark mode")},
                    {QStringLiteral("type"), QStringLiteral("feature")},
                    {QStringLiteral("status"), QStringLiteral("under_review")},
                    {QStringLiteral("description"), QStringLiteral("### Problem\nToo bright")},
                    {QStringLiteral("authorUid"), authorUid},
                    {QStringLiteral("authorDisplayName"), QStringLiteral("Author")},
                    {QStringLiteral("voteCount"), qint64(1)},
                    {QStringLiteral("voterUids"), QVariantList{authorUid}},
                    {QStringLiteral("createdAt"), now},
                    {QStringLiteral("updatedAt"), now},
                    {QStringLiteral("authorUnreadCount"), qint64(0)},
                    {QStringLiteral("attachments"), QVariantList{}}};
    // An entry in `extra` replaces the default of the same key or adds a new one. Nothing is
    // recomputed: a caller that passes other voters must pass the matching count as well.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QString feedbackItemPath(const QString &itemId) { return ControllerRoadmap::feedbackCollection + QLatin1Char('/') + itemId; }

} // namespace orvane::test
