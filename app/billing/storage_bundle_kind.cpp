/*
 * Maps a storage kind to its display text and request text; a kind other than hosting takes the
 * version-control text.
 */
#include "app/billing/storage_bundle_kind.h"

namespace orvane {

QString StorageBundleKinds::label(StorageBundleKind kind)
{
    return kind == StorageBundleKind::hosting ? QStringLiteral("Hosting") : QStringLiteral("Version control");
}

QString StorageBundleKinds::toWire(StorageBundleKind kind)
{
    return kind == StorageBundleKind::hosting ? QStringLiteral("hosting") : QStringLiteral("version_control");
}

} // namespace orvane
