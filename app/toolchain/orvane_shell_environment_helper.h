#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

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
};

} // namespace orvane
