#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace orvane {

// Repairs two layout mistakes older generators and agents left in Flutter
// projects: the account controller in an inverted folder, and shared code in
// folders with common names directly under "lib/" (moved into
// "lib/utils/helper" with imports rewritten). Never follows a link; a file
// whose destination already holds different bytes stays where it is.
class ProjectLegacyLayoutCleanupHelper {
public:
    // Touched project-relative paths of both fixes, unique and sorted. The
    // walk, the moves and the folders removed run on a worker.
    static QCoro::Task<QStringList> removeLegacyLayoutMistakes(QString projectFolder);
    // The two fixes on the calling thread, for a worker: each walks the
    // project's folders and removes whole trees.
    // Files of "lib/controller/controller_account", which is then removed.
    static QStringList removeInvertedAccountControllerPaths(const QString &projectFolder);
    // Moved (old and new), deleted duplicate and rewritten paths.
    static QStringList relocateMistakenLibRootPaths(const QString &projectFolder);
    // "board.dart" -> "board_helper.dart"; "auth_helper.dart" stays.
    static QString helperDestFileName(const QString &fileName);

private:
    static QStringList _rewriteImportsForRelocations(const QString &folder,
                                                     const QList<std::pair<QString, QString>> &relocations);
};

} // namespace orvane
