#pragma once

#include <QString>

#include <optional>

namespace orvane {

class ChangelogEntryPreviewHelper {
public:
    // Whether a note's title only repeats its version ("Release 1.4.0" for 1.4.0).
    static bool titleRepeatsVersion(const QString &title, const std::optional<QString> &version);
};

} // namespace orvane
