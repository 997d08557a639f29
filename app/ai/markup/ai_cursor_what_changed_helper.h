#pragma once

#include <QString>

#include <optional>

namespace orvane {

// The stock sentences the system writes when a reply has no summary of its
// own; readers of a reply must not take them for the assistant's words.
class AiCursorWhatChangedHelper {
public:
    static bool isSyntheticFallback(const QString &text);

    // The agent's closing summary cleaned of analyzer output and dump lines;
    // empty when nothing usable is left or it is only a stock sentence.
    static QString usableNativeSummary(const std::optional<QString> &summary);
    // The reply closed with the agent's summary unless the reply already
    // shows a real recap (`keepAsIs`) or already quotes the summary.
    static QString responseWithModelClose(const std::optional<QString> &summary, bool keepAsIs,
                                          const QString &reply);
};

} // namespace orvane
