#pragma once

#include "app/core/async.h"

#include <qcoro/qcorotask.h>

namespace orvane {

class AiCancelPolicyHelper {
public:
    static constexpr qint64 cancelDeadlineMs = 2000;

    // The cancel's result, or false when it fails or outlives 2 s.
    static QCoro::Task<bool> cancelRunWithDeadline(QCoro::Task<bool> cancel)
    {
        try {
            const std::optional<bool> done = co_await waitAtMost(std::move(cancel), cancelDeadlineMs);
            co_return done.value_or(false);
        } catch (...) {
            co_return false;
        }
    }

    // Waits for `pending` at most 2 s and completes in any case, its errors
    // and the time-out ignored; the operation itself goes on.
    static QCoro::Task<void> abandonAfterDeadline(QCoro::Task<void> pending)
    {
        try {
            const bool done = co_await waitAtMost(std::move(pending), cancelDeadlineMs);
            (void)done;
        } catch (...) {
        }
    }
};

} // namespace orvane
