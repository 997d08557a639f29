/*
 * Runs the line diff through the background helper, handing it the size of the texts with the job.
 * The full editor variant only picks its context and then takes the same path.
 */
#include "app/ai/model/text_diff_helper.h"

#include "app/platform/background_isolate_helper.h"

namespace orvane {

namespace {

struct TextDiffAsyncInput {
    QString newText;
    std::optional<QString> oldText;
    int contextLines = 3;
};

TextDiffResult computeTextDiffOnWorker(const TextDiffAsyncInput &input)
{
    return TextDiffHelper::compute(input.newText, input.oldText, input.contextLines, 0);
}

} // namespace

QCoro::Task<TextDiffResult> TextDiffHelper::computeAsync(QString newText, std::optional<QString> oldText,
                                                         int contextLines)
{
    BackgroundRunOptions options;
    // Measured before the next line moves the texts away; the count is in UTF-16 units, and an
    // absent old text adds 0.
    options.payloadBytes = newText.size() + (oldText ? oldText->size() : 0);
    TextDiffAsyncInput input{std::move(newText), std::move(oldText), contextLines};
    co_return co_await BackgroundIsolateHelper::instance().run(&computeTextDiffOnWorker, std::move(input), options);
}

QCoro::Task<TextDiffResult> TextDiffHelper::computeFullEditorAsync(QString newText, std::optional<QString> oldText)
{
    // Must come before the moves below, which leave both texts unspecified.
    const int context = fullEditorContextLines(newText, oldText);
    auto diff = computeAsync(std::move(newText), std::move(oldText), context);
    co_return co_await std::move(diff);
}

} // namespace orvane
