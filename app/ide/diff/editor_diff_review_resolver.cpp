/*
 * Chooses which two texts a review compares and computes their diff. The card's before and after
 * pair comes first, possibly with a closer baseline in place of its before text; if the pair is
 * unusable, the input's baseline and new text are compared. resolveAsync() runs the same choice on
 * a worker.
 */
#include "app/ide/diff/editor_diff_review_resolver.h"

#include "app/ai/markup/ai_cursor_file_diff_helper.h"
#include "app/platform/background_isolate_helper.h"

namespace orvane {

namespace {

// The margin a surgical baseline must win by before it replaces the card's.
constexpr qint64 kEditorDiffReviewSurgicalMargin = 8;

// A plain function that works only from its input, so it carries no captured state to the worker.
EditorDiffReviewResolved editorDiffReviewResolveOnWorker(const EditorDiffReviewInput &input)
{
    return EditorDiffReviewResolver::resolve(input);
}

} // namespace

qint64 EditorDiffReviewInput::payload() const
{
    // A missing pair text counts as zero: lengths 100 and 80 without a pair give 180.
    return newText.size() + baseline.size() + (pairBefore ? pairBefore->size() : 0)
           + (pairAfter ? pairAfter->size() : 0);
}

EditorDiffReviewResolved EditorDiffReviewResolver::resolve(const EditorDiffReviewInput &input)
{
    // Without a usable card pair: the baseline against the new text.
    const auto fallback = [&input] {
        return EditorDiffReviewResolved{input.baseline, input.newText,
                                        TextDiffHelper::computeFullEditor(input.newText, input.baseline)};
    };
    if (!input.pairAfter || input.pairAfter->isEmpty())
        return fallback();

    const QString after = *input.pairAfter;
    // A missing before text is treated as empty, so the after text is compared with nothing.
    QString before = input.pairBefore.value_or(QString());
    TextDiffResult pairDiff = TextDiffHelper::computeFullEditor(after, before);
    const qint64 changed = pairDiff.additions + pairDiff.deletions;
    if (AiCursorFileDiffHelper::looksLikeWholeFileBaselinePaint(after, before, changed)) {
        // With 200 changed lines the limit passed on is 192. If no candidate is returned, the
        // card's own before text and diff stay in use.
        const std::optional<QString> surgical = AiCursorFileDiffHelper::preferSurgicalBaseline(
            {input.syncedCleanContent, input.sessionBaseline}, after, changed - kEditorDiffReviewSurgicalMargin);
        if (surgical) {
            before = *surgical;
            // The diff must be computed again, since the returned result has to belong to the
            // returned before text.
            pairDiff = TextDiffHelper::computeFullEditor(after, before);
        }
    }
    // Equal texts with an empty diff fall back only if the card counted no changes; with a count
    // of 1 the pair is still returned.
    if (pairDiff.lines.isEmpty() && before == after && input.pairChangeCount < 1)
        return fallback();
    return {before, after, pairDiff};
}

QCoro::Task<EditorDiffReviewResolved> EditorDiffReviewResolver::resolveAsync(EditorDiffReviewInput input)
{
    BackgroundRunOptions options;
    options.payloadBytes = input.payload();
    co_return co_await BackgroundIsolateHelper::instance().run(&editorDiffReviewResolveOnWorker, std::move(input),
                                                               options);
}

} // namespace orvane
