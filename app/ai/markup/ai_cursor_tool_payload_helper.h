#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace orvane {

// JSON payloads inside fenced blocks. Three backticks would close the block
// early, so they travel as "‹orvane-fence-ticks›".
class AiCursorToolPayloadHelper {
public:
    static const QString &fenceTicksEscape();

    // None for blank text, malformed JSON, JSON that is not an object and
    // JSON nested deeper than the decoder allows; never throws.
    static std::optional<QJsonObject> decodeJsonMapFromMarkdownFence(const QString &text);
    static QString encodeJsonForMarkdownFence(const QJsonObject &object);
};

} // namespace orvane
