#pragma once

#include "app/ai/model/ai_activity_item.h"

#include <QString>

#include <optional>

namespace orvane {

// The decisions of opening a file from any gesture: which text to show
// first and whether the chat's change of it opens as a review.
class IdeEditorOpenHelper {
public:
    // The first non-empty of the cloud cache, the assistant's copy and the
    // chat's new content; else empty.
    static QString preferredOpenText(const std::optional<QString> &cloudCached, const QString &assistantContent,
                                     const std::optional<AiFileDiffActivity> &activity);
    // The chat changed the file: counted lines, a new file or new content.
    static bool activityHasChatDiff(const std::optional<AiFileDiffActivity> &activity);
    static bool shouldOpenDiffReview(const std::optional<AiFileDiffActivity> &activity, const QString &text,
                                     const QString &baseline);
    // Additions plus deletions; without counts, the lines of the text.
    static int reviewChangeCount(const std::optional<AiFileDiffActivity> &activity, const QString &text);
};

} // namespace orvane
