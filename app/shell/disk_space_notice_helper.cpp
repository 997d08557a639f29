/*
 * Shows the disk-full notice and holds back repeats, using one process-wide time of the last
 * notice.
 */
#include "app/shell/disk_space_notice_helper.h"

#include "app/ai/composer/orvane_composer_notice_helper.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/navigation_service.h"

#include <optional>

namespace orvane {
namespace {
std::optional<qint64> &lastDiskNoticeMs()
{
    static std::optional<qint64> last;
    return last;
}
} // namespace

void DiskSpaceNoticeHelper::maybeNotifyUser()
{
    try {
        const qint64 now = Clock::instance().nowMs();
        auto &last = lastDiskNoticeMs();
        // The first call has no earlier time and passes. After a notice at 100000, a call at
        // 119999 is silent and one at 120000 shows again.
        if (last && now - *last < minimumIntervalMs)
            return;
        // Stored before showing, so a failing notice is not retried at once.
        last = now;
        if (QWidget *context = NavigationService::currentContext())
            OrvaneComposerNoticeHelper::showSnackBar(context, message);
    } catch (...) {
        // Called from error paths that must not fail in turn.
        log(QStringLiteral("DiskSpaceNoticeHelper.maybeNotifyUser: ") + errorText(std::current_exception()));
    }
}

void DiskSpaceNoticeHelper::resetForTest() { lastDiskNoticeMs().reset(); }

} // namespace orvane
