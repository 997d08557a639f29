#pragma once

#include <QString>

#include <optional>

namespace orvane {

// Keeps a stray keystroke or a half-written message from starting a billed
// agent turn, and writes the instant reply the assistant gives instead.
class AiComposerInputGuard {
public:
    static bool shouldShortCircuitBeforeAgent(bool hasAttachments, bool hasContextChips,
                                              const std::optional<QString> &latestAssistantText,
                                              const QString &text);
    // A single word that looks like random typing (counted in UTF-16 units).
    static bool looksLikeAccidentalGibberish(const QString &text);
    static QString replyFor(const std::optional<QString> &hint, const QString &text);
    // Whether a stored assistant text is one of the replies above. Such a
    // reply is written whole in one step: no run can have cut it short,
    // whatever its repeated hint holds.
    static bool isInstantReply(const QString &text);

    static bool _recognizedShortPhrase(const QString &text);
};

} // namespace orvane
