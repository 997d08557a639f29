#pragma once

#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

namespace orvane {

class TurnSession;
struct AiContextCaches;

// What a finished reply does to the context of its chat's next turn.
class AiContextAfterReply {
public:
    // The assistant's side of the work.
    class Steps {
    public:
        virtual ~Steps() = default;
        // The context caches go; the chip refreshes later unless a
        // transcript is hydrating.
        virtual void dropContextCaches() = 0;
        virtual QCoro::Task<void> compactContextForSend(QString chatId) = 0;
        // Recomputes the usage chip's figures at once, drawing nothing.
        virtual void refreshUsageChip() = 0;
        virtual void redrawUsageChip() = 0;
        virtual void notifyUi() = 0;
    };

    // The plan, the reference lookup and the critic's result were the
    // finished turn's alone, and the context configuration changed. Once
    // the chat's compaction is done, and only while `alive` holds (its
    // limits may end the wait after the assistant is gone), the chip is
    // recomputed and drawn once.
    static QCoro::Task<void> run(TurnSession &turn, AiContextCaches &caches, Steps &steps, QString chatId,
                                 std::weak_ptr<bool> alive);
};

} // namespace orvane
