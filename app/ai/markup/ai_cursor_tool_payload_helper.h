#pragma once

#include "app/ai/model/ai_plain_json.h"
#include "app/core/ordered_json.h"

#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace orvane {

// A tool payload seen as a map. When the payload already is a map this is
// that very object, not a copy; a payload decoded from JSON text is owned.
class AiToolPayloadMap {
public:
    AiToolPayloadMap() = default;
    static AiToolPayloadMap borrowed(const Json &map);
    static AiToolPayloadMap owned(Json map);

    bool has_value() const { return m_borrowed || m_owned; }
    explicit operator bool() const { return has_value(); }
    // Only on a present map.
    const Json &operator*() const { return m_owned ? *m_owned : *m_borrowed; }
    const Json *operator->() const { return &**this; }

private:
    const Json *m_borrowed = nullptr;
    std::shared_ptr<const Json> m_owned;
};

// Payloads of agent tool calls. JSON inside fenced blocks: three backticks
// would close the block early, so they travel as "‹orvane-fence-ticks›".
class AiCursorToolPayloadHelper {
public:
    static const QString &fenceTicksEscape();

    // The one coercion every reader of tool arguments and results applies:
    // a map as it is, a text holding a JSON object decoded; else absent.
    static AiToolPayloadMap asMap(const Json &value);
    static AiToolPayloadMap asMap(const std::optional<Json> &value);

    // None for blank text, malformed JSON, JSON that is not an object and
    // JSON nested deeper than the decoder allows; never throws.
    static std::optional<QJsonObject> decodeJsonMapFromMarkdownFence(const QString &text);
    // The same object in the readers' own form, read without Qt's reader
    // when the document is plain.
    static std::optional<AiPlainJson> readJsonMapFromMarkdownFence(const QString &text);
    static QString encodeJsonForMarkdownFence(const QJsonObject &object);

    // The tool's name from "name", the "tool_call" object's "name" or
    // "type", or "tool_type": the first whose text form is not blank,
    // trimmed; empty when none is.
    static QString readToolName(const Json &payload);
};

} // namespace orvane
