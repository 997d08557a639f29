#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// A project's files under its root, a local folder or a "cloud://" root of
// the cloud workspace; the project and workspace folders above implement it.
// Registered at start-up.
class ProjectFiles {
public:
    static constexpr const char *portName = "ProjectFiles";

    virtual ~ProjectFiles() = default;

    // The file's text, or none when unreadable; never waits (a cloud root answers from its cache).
    virtual std::optional<QString> readFileSync(const QString &root, const QString &relativePath) = 0;
    // The file's text, or none when unreadable; a cloud root may fetch it.
    virtual QCoro::Task<std::optional<QString>> readFile(QString root, QString relativePath) = 0;
    // Whether the text was written; with allowCreate false a missing file is not created.
    virtual QCoro::Task<bool> writeFile(QString content, QString root, QString relativePath, bool allowCreate) = 0;
    // Whether the file or folder is gone.
    virtual QCoro::Task<bool> deletePath(QString root, QString relativePath) = 0;
    virtual bool fileExists(const QString &root, const QString &relativePath) = 0;
    // The project-relative form of a path (matched against knownPaths when given); none for a blank one.
    virtual std::optional<QString> resolveProjectRelativePath(const QString &path,
                                                              const std::optional<QString> &root,
                                                              const QStringList &knownPaths) = 0;
    // The file paths the cloud workspace holds for its mirrored project.
    virtual QStringList cloudFilePaths() = 0;
    // The project the cloud workspace mirrors, or none.
    virtual std::optional<QString> cloudProjectId() = 0;
    // The project-relative file paths the workspace gateway lists for a cloud
    // project; failures are thrown.
    virtual QCoro::Task<QStringList> listCloudFiles(QString projectId) = 0;
    // Whether the cloud workspace's cache knows a file or folder at the
    // project-relative path; asks no gateway.
    virtual bool cloudPathExists(const QString &relativePath) = 0;
};

} // namespace orvane
