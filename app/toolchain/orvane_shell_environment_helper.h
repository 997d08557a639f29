#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

// The environment of child processes: the process environment with the
// user's home set and the usual tool folders on the search path.
class OrvaneShellEnvironmentHelper {
public:
    static QMap<QString, QString> augmentedShellEnvironment();
    // The search path of that environment, in order.
    static QStringList augmentedSearchPath();
    // The user's home folder from HOME when it names an existing folder;
    // none otherwise.
    static std::optional<QString> realUserHome();
    // The full path of the first executable file called `name` in the
    // absolute folders of that search path; none when there is none or the
    // name is not a bare program name. Relative entries (".", "") are
    // skipped: they would pick a program from wherever the app was started.
    static QCoro::Task<std::optional<QString>> lookupOnPath(QString name);
};

} // namespace orvane
