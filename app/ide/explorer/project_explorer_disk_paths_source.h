#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// What the explorer's listing is made from: the root and disk revision it
// lists for, and the listing itself. The session's form
// (SessionExplorerDiskPaths) lists the session's root; tests give their own.
class ProjectExplorerDiskPathsSource {
public:
    virtual ~ProjectExplorerDiskPathsSource() = default;

    virtual std::optional<QString> projectRoot() const = 0;
    virtual qint64 diskRevision() const = 0;
    // The shared disk-read cache's explorer listing and its invalidation.
    virtual QCoro::Task<QStringList> list(qint64 revision, QString root);
    virtual void invalidate(const QString &root);
};

} // namespace orvane
