#pragma once

#include "app/ai/model/text_diff_helper.h"

#include <QString>

#include <optional>

namespace orvane {

// What the review diffs: the session's baseline and the text it shows, and
// the pair an AI change card opened the review with.
struct EditorDiffReviewInput {
    QString baseline;
    QString newText;
    // The card's pair; absent when the review was opened without one.
    std::optional<QString> pairBefore;
    std::optional<QString> pairAfter;
    int pairChangeCount = 0;
    // Better baselines for a pair that repaints the whole file.
    std::optional<QString> syncedCleanContent;
    std::optional<QString> sessionBaseline;

    // What decides between diffing inline and on a worker.
    qint64 payload() const;
};

struct EditorDiffReviewResolved {
    QString baseline;
    QString after;
    TextDiffResult diff;
    friend bool operator==(const EditorDiffReviewResolved &, const EditorDiffReviewResolved &) = default;
};

// Chooses the two texts a review shows and diffs them, every line of both
// in one hunk. Pure, so it runs on a worker as well.
class EditorDiffReviewResolver {
public:
    static EditorDiffReviewResolved resolve(const EditorDiffReviewInput &input);
    // The same on a worker when the payload is large enough.
    static QCoro::Task<EditorDiffReviewResolved> resolveAsync(EditorDiffReviewInput input);
};

} // namespace orvane
