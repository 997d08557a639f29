#include "app/ai/composer/orvane_cursor_skill_sync_helper.h"

namespace orvane {

QStringList OrvaneCursorSkillSyncHelper::scrubLegacyProjectArtifacts(const QString &) { return {}; }

OrvaneCursorSkillContext OrvaneCursorSkillSyncHelper::loadPrivateContext(const QString &, const QStringList &,
                                                                         const QStringList &)
{
    return {};
}

} // namespace orvane
