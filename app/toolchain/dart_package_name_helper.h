#pragma once

#include "app/ui/orvane_text_controller.h"

#include <QPair>
#include <QString>

#include <optional>

class QLineEdit;

namespace orvane {

// The package name of a user's Flutter app (the "name:" of its pubspec.yaml)
// and the Android application id and iOS bundle id derived from it.
class DartPackageNameHelper {
public:
    static inline const QString organisation = QStringLiteral("com.orvane");
    static inline const QString defaultPackageName = QStringLiteral("my_app");
    static inline const QString defaultIosBundleId = QStringLiteral("com.orvane.app");

    // Lower-cased, runs of other characters than a-z and 0-9 become one "_",
    // then sanitised.
    static QString fromProjectName(const QString &projectName);
    // Not empty, no leading digit ("app_" in front), not a reserved word
    // ("_app" behind); other characters are not removed here.
    static QString sanitize(const QString &name, const QString &fallback = defaultPackageName);
    // The manifest with its first "name:" value made valid; unchanged, byte
    // for byte, when the value already is.
    static QString sanitizePubspecContent(const QString &content, const QString &fallback = defaultPackageName);
    // "com.orvane." and the name with other characters than a-z, 0-9 and "_"
    // made "_".
    static QString androidApplicationIdFromPackageName(const QString &packageName);
    // "com.orvane." and the name's "_"-separated parts joined by ".", a part
    // starting with a digit prefixed "app"; "com.orvane.app" when none is left.
    static QString bundleIdFromPackageName(const QString &packageName);
    static bool isValidAndroidApplicationId(const QString &id);
    static bool isValidIosBundleId(const QString &id);
    // Trimmed and lower-cased, when it has at least two dot-separated parts
    // of a lower-case letter followed by lower-case letters or digits.
    static std::optional<QString> normalizeAppBundleId(const QString &id);
    static bool isValidAppBundleId(const QString &id);
    // What is typed so far as a package name: lower case, separators one "_",
    // none in front; a trailing "_" stays while the user is still typing.
    static QString asTypedPackageName(const QString &typed);
    // The new caret offset and text for a caret and a typed text.
    static QPair<int, QString> formatTypedPackageName(int caret, const QString &typed);
    static bool isReservedWord(const QString &word);
};

// Rewrites each edit of a name field into a package name in progress.
class DartPackageNameInputFormatter {
public:
    static TextEditingValue formatEditUpdate(const TextEditingValue &oldValue, const TextEditingValue &newValue);
    TextEditingValue operator()(const TextEditingValue &oldValue, const TextEditingValue &newValue) const
    {
        return formatEditUpdate(oldValue, newValue);
    }
    // Formats every edit the user makes in `field` (connected before any
    // other handler the caller adds afterwards).
    static void applyTo(QLineEdit *field);
};

} // namespace orvane
