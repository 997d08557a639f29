#pragma once

#include "app/account/controller_account.h"
#include "app/account/user_model.h"
#include "app/platform/backend/embedded_file_store.h"
#include "app/remote/crud_firebase_storage.h"
#include "app/roadmap/controller_roadmap.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/test_user.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/store_fixture.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace orvane::test {

// The folder-backed file store; uploads whose path contains one of
// `failing` fail as a lost connection would.
class FailingFileStore final : public FileStore {
public:
    explicit FailingFileStore(const QString &root) : m_inner(root) {}

    QStringList failing;
    QStringList objects() const;

    QCoro::Task<QByteArray> getData(QString path, qint64 maxSize) override;
    QCoro::Task<void> writeToFile(QString path, QString localFile) override;
    QCoro::Task<void> putData(QString path, QByteArray data) override;
    QCoro::Task<void> deleteObject(QString path) override;
    QCoro::Task<FileStoreListing> list(QString folder, int maxResults, std::optional<QString> pageToken) override;
    bool isLocal() const override { return true; }
    QCoro::Task<void> putFile(QString path, QString localFile) override;
    std::optional<QString> localAddressOf(const QString &path) const override;
    std::optional<QByteArray> readLocalAddress(const QString &address) const override;

private:
    void failIfPlanned(const QString &path) const;
    EmbeddedFileStore m_inner;
    QStringList m_objects;
};

// The board of one signed-in client over the fixture's store (its writes pass
// the store's rules as that client), with a file store of its own.
struct RoadmapClient {
    ControllerAccount account;
    std::unique_ptr<ControllerRoadmap> controller;

    RoadmapClient(StoreFixture &store, std::optional<UserModel> signedIn, CRUDFirebaseStorage *files = nullptr);
    ControllerRoadmap &operator*() { return *controller; }
    ControllerRoadmap *operator->() { return controller.get(); }
};

// Files and the clock every board test shares.
struct RoadmapWorld {
    FakeClock clock;
    StoreFixture store;
    QTemporaryDir folder;
    FailingFileStore fileStore{folder.filePath(QStringLiteral("files"))};
    CRUDFirebaseStorage files{fileStore};
    // Uploads go out in a signed-in user's name.
    FakeAuthClient auth;

    RoadmapWorld();

    // Runs queued listener calls and timers due now.
    void settle();
    // A local file of `size` bytes (sparse), named `name`.
    QString makeFile(const QString &name, qint64 size);
    // An item document as another client's submit would write it.
    QVariantMap itemDocument(const QString &authorUid, QVariantMap extra = {});
};

QString feedbackItemPath(const QString &itemId);

} // namespace orvane::test
