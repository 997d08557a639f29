/*
 * Announces a missing file on the snack bar and swallows quick repeats. Only the latest path and
 * its time are remembered, so another path in between lets the first be announced again: a, b, a
 * shows three notices.
 */
#include "app/ide/ide_missing_file_notice_helper.h"

#include "app/ai/composer/orvane_composer_notice_helper.h"
#include "app/core/clock.h"

#include <optional>

namespace orvane {
namespace {

struct IdeMissingFileAnnouncement {
    QString path;
    qint64 atMs = 0;
};

std::optional<IdeMissingFileAnnouncement> &lastMissingFileAnnouncement()
{
    static std::optional<IdeMissingFileAnnouncement> last;
    return last;
}

} // namespace

QString IdeMissingFileNoticeHelper::messageFor(const QString &path)
{
    // The name is what follows the last slash of either kind: C:\src\main.dart gives main.dart,
    // and a path that ends in a slash gives an empty name.
    const QString name = QString(path.trimmed()).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
    return name.isEmpty() ? QStringLiteral("File doesn't exist.") : name + QStringLiteral(" doesn't exist.");
}

void IdeMissingFileNoticeHelper::show(QWidget *context, const QString &path)
{
    const qint64 now = Clock::instance().nowMs();
    std::optional<IdeMissingFileAnnouncement> &last = lastMissingFileAnnouncement();
    // A path shown at 1000 ms stays quiet up to 2999 and shows again at 3000. Swallowed calls do
    // not renew the time, so steady asking cannot silence it for good.
    if (last && last->path == path && now - last->atMs < kRepeatWindowMs)
        return;
    // Remembered before showing, so a failing display does not repeat it.
    last = IdeMissingFileAnnouncement{path, now};
    OrvaneComposerNoticeHelper::showSnackBar(context, messageFor(path));
}

void IdeMissingFileNoticeHelper::resetForTest() { lastMissingFileAnnouncement().reset(); }

} // namespace orvane
