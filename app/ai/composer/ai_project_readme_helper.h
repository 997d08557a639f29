#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace orvane {

// The "README.md" scaffold a new local project gets: stack, how to run it,
// folder layout and scripts. A readme of the user's own is never replaced.
class AiProjectReadmeHelper {
public:
    // True when it wrote "README.md". False for a blank or cloud root, a
    // target that would leave the root, and a readme of the user's own. An
    // unreadable old readme, a failed folder creation or a failed write
    // reach the caller.
    static QCoro::Task<bool> ensureOnDisk(QString packageName, QString projectName, QString projectRoot,
                                          QString projectTypeId);
    static QString scaffoldContent(const QString &projectName, const QString &projectTypeId,
                                   const QString &packageName = QString());

private:
    static bool shouldReplaceExisting(const QString &text);
    static QString productLabel(const QString &projectTypeId);
    static QString stackBullets(const QString &projectTypeId, const QString &packageName);
};

} // namespace orvane
