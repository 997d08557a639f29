#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvane {

// Where the support desk puts attached files. The running program streams
// them through the file-store wrapper; tests put a fake in its place.
class SupportAttachmentUploader {
public:
    virtual ~SupportAttachmentUploader() = default;
    // The download address, or none when the file could not be read or sent.
    virtual QCoro::Task<std::optional<QString>> uploadFile(QString localPath, QString contentType,
                                                           QString storagePath) = 0;

    // The file-store wrapper's uploads (large files streamed from disk).
    static std::shared_ptr<SupportAttachmentUploader> fileStore();
};

} // namespace orvane
