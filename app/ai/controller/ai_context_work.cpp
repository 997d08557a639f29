/*
 * Routes a turn through the shared mode router on the caller's side and sends the reference scan
 * to a Qt worker, with the coroutine suspended until either answers. The single instance has no
 * fields, so overlapping calls share no state here.
 */
#include "app/ai/controller/ai_context_work.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace orvane {
namespace {

class AiAppContextWork final : public AiContextWork {
public:
    QCoro::Task<AiTurnModeRouteOutcome> routeMode(AiAgentMode composerMode, bool hasAttachments,
                                                  std::optional<AiAgentMode> stickyMode, QString text) override
    {
        QCoro::Task<AiTurnModeRouteOutcome> routing =
            AiTurnModeRouter::instance().route(composerMode, hasAttachments, stickyMode, std::move(text));
        co_return co_await std::move(routing);
    }

    // The scan walks project folders on disk: it runs on a worker with copies.
    QCoro::Task<AiReferenceLookupResult> scanReferences(AiReferenceScanRequest request) override
    {
        // The lambda holds its own copy of the request, so the worker never reads the coroutine's
        // frame from another thread.
        QFuture<AiReferenceLookupResult> scan = QtConcurrent::run([request] {
            return AiReferenceLookupHelper::lookup(request.chipPaths, request.editedPaths, request.projectFolders,
                                                   request.projectRoot, request.message);
        });
        co_return co_await scan;
    }
};

} // namespace

AiContextWork &AiContextWork::app()
{
    static AiAppContextWork work;
    return work;
}

} // namespace orvane
