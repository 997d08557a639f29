#pragma once

#include "app/account/user_model.h"
#include "app/support/controller_support.h"
#include "app/support/support_attachment_uploader.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/store_fixture.h"

#include <QStringList>

#include <memory>

namespace orvane::test {

// Records uploads; paths listed in `failing` fail.
class FakeSupportUploader : public SupportAttachmentUploader {
public:
    QStringList uploadedPaths;
    QStringList failing;
    QCoro::Task<std::optional<QString>> uploadFile(QString localPath, QString contentType,
                                                   QString storagePath) override;
};

UserModel supportUser(const QString &uid, UserRole role, const QString &name = QStringLiteral("Ana"));

// One desk over the fixture's store, whose signed-in user the test sets.
struct SupportDesk {
    std::optional<UserModel> user;
    std::shared_ptr<FakeSupportUploader> uploader = std::make_shared<FakeSupportUploader>();
    // The dashboard's list the desk resolves client projects from.
    QList<ProjectModel> projects;
    QStringList syncedProjects;
    QStringList notifications;
    std::unique_ptr<ControllerSupport> controller;

    explicit SupportDesk(std::optional<UserModel> signedIn);
    ControllerSupport &operator*() { return *controller; }
    ControllerSupport *operator->() { return controller.get(); }
};

// A ticket document with the given fields over its required ones.
QVariantMap supportTicketDocument(const QString &ownerUid, qint64 updatedMs, QVariantMap extra = {});
QString supportTicketPath(const QString &ticketId);

} // namespace orvane::test
