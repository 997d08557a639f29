#pragma once

#include <QString>

namespace orvane {

// The pages of the Publish view, in sidebar order.
enum class PublishPageTab { site, domain, stores };

namespace PublishPageTabs {
// "Site", "Domains", "Stores".
QString label(PublishPageTab tab);
// Icon font name of the tab's tile.
QString icon(PublishPageTab tab);
} // namespace PublishPageTabs

} // namespace orvane
