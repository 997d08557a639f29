/*
 * Supplies the program's own uploader, a stateless forwarder that hands each upload to the shared
 * CRUDFirebaseStorage instance and passes its result back unchanged.
 */
#include "app/support/support_attachment_uploader.h"

#include "app/remote/crud_firebase_storage.h"

namespace orvane {

namespace {

class FileStoreSupportUploader final : public SupportAttachmentUploader {
public:
    QCoro::Task<std::optional<QString>> uploadFile(QString localPath, QString contentType,
                                                   QString storagePath) override
    {
        co_return co_await CRUDFirebaseStorage::instance().uploadFile(localPath, contentType, storagePath);
    }
};

} // namespace

// Each call makes a new object, owned by whoever holds the returned pointer.
std::shared_ptr<SupportAttachmentUploader> SupportAttachmentUploader::fileStore()
{
    return std::make_shared<FileStoreSupportUploader>();
}

} // namespace orvane
