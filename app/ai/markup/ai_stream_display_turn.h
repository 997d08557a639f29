#pragma once

#include "app/ai/model/parsed_ai_chat_display.h"

#include <QMap>
#include <QString>

#include <optional>

namespace orvane {

class AiActiveTurnSession;

// A streaming turn as the full parse of its reply sees it: the record the
// parse's sequence is marked on, the live display a parse replaces and the
// baselines a parse measures the reply's edits against.
class AiStreamDisplayTurn {
public:
    virtual ~AiStreamDisplayTurn() = default;
    // The turn's record: its text, its streaming state and the parse marks.
    virtual AiActiveTurnSession &streamRecord() = 0;
    virtual const AiActiveTurnSession &streamRecord() const = 0;
    // The display shown while the reply streams, none before the first.
    virtual const std::optional<ParsedAiChatDisplay> &streamDisplay() const = 0;
    // Puts `display` in the live display's place and hands back the one it
    // replaced.
    virtual std::optional<ParsedAiChatDisplay> replaceStreamDisplay(std::optional<ParsedAiChatDisplay> display) = 0;
    // The display map of the baselines when one is built, else the baselines.
    virtual const QMap<QString, QString> &streamBaselinesForParse() const = 0;
};

} // namespace orvane
