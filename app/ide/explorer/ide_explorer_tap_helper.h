#pragma once

#include <QString>

#include <optional>

namespace orvane {

class IdeExplorerTapHelper {
public:
    static constexpr qint64 kDoubleTapMicros = 300'000;

    // The second click of a double click: same key as the last click, at
    // most 300 ms after it (times in microseconds).
    static bool isDoubleTap(qint64 nowMicros, const QString &key, const std::optional<QString> &lastKey,
                            std::optional<qint64> lastMicros);
};

} // namespace orvane
