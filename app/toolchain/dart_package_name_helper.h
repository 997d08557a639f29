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
    // The manifest with its first "name:" value made valid (the fallback
    // when nothing valid is left); unchanged when the value already is.
    static QString sanitizePubspecContent(const QString &content, const QString &fallback = QStringLiteral("my_app"));
    // At least two dot-separated segments of a lower-case letter followed by
    // lower-case letters or digits, after trimming and lower-casing.
    static bool isValidAppBundleId(const QString &text);
};

// Rewrites what is typed into a package name while typing: lower case, runs
// of other characters become one "_", no leading "_" or digit.
class DartPackageNameInputFormatter {
public:
    static QString format(const QString &typed);
};

} // namespace orvane
