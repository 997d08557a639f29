#pragma once

#include <QString>

namespace orvane {

// The storage class of generated apps ("lib/locale/get_storage_helper.dart"):
// older templates bound its boxes in a way that crashes the first frame of a
// web preview. Recognises that form and produces the safe one.
class GetStorageScaffoldHelper {
public:
    static inline const QString appSpecificMarker = QStringLiteral("// APP-SPECIFIC:");

    static bool isWebUnsafe(const QString &text);
    // The canonical class with the app's own part (from its marker to the
    // end) in place of the canonical one; unchanged when already safe.
    static QString rewriteWebSafe(const QString &text);
    // The safe class the program ships; fails when it is missing.
    static QString canonicalText();
};

} // namespace orvane
