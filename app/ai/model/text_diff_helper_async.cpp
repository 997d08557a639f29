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
    TextDiffAsyncInput input{std::move(newText), std::move(oldText), contextLines};
    BackgroundRunOptions options;
    options.force = true;
    co_return co_await BackgroundIsolateHelper::instance().run(&computeTextDiffOnWorker, std::move(input), options);
}

} // namespace orvane
