#pragma once

#include <QString>

namespace orvane {

// Dart package names derived from project names.
class DartPackageNameHelper {
public:
    // Lower-cased, runs of other characters than a-z and 0-9 become one "_",
    // then sanitised.
    static QString fromProjectName(const QString &projectName);
    // A valid package name: not empty, no leading digit, not a reserved word.
    static QString sanitize(const QString &name, const QString &fallback = QStringLiteral("my_app"));
};

} // namespace orvane
