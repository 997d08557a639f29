#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// Downloads the signed-in user's profile photo to one file per machine.
class DownloadHelper {
public:
    static DownloadHelper &instance();

    // The local path of the photo, or none (offline, an unusable address, a
    // failed download). Never throws.
    QCoro::Task<std::optional<QString>> downloadFile(QString photoUrl);

    // The folder that holds "data/profiles/profile.png": the documents folder
    // unless a test set another.
    QString documentsFolder() const;
    void setDocumentsFolder(const QString &folder) { m_documentsFolder = folder; }

private:
    QString m_documentsFolder;
};

} // namespace orvane
