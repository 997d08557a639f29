/*
 * Hands a reply and its length to the background runner, then awaits the slimmed text.
 */
#include "app/ai/markup/ai_chat_history_slim_worker.h"

#include "app/ai/markup/ai_chat_history_slim_helper.h"
#include "app/platform/background_isolate_helper.h"

namespace orvane {

QCoro::Task<QString> slimForHistoryInBackground(QString text)
{
    // Taken before the move below, which may leave the text empty.
    const qint64 size = text.size();
    co_return co_await BackgroundIsolateHelper::instance().run(&slimForHistoryOnWorker, std::move(text),
                                                               BackgroundRunOptions{size, false});
}

} // namespace orvane
