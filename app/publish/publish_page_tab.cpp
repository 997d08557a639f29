/*
 * Maps each page of the Publish view to its sidebar text and icon name.
 */
#include "app/publish/publish_page_tab.h"

namespace orvane::PublishPageTabs {

QString label(PublishPageTab tab)
{
    switch (tab) {
    case PublishPageTab::site:
        return QStringLiteral("Site");
    case PublishPageTab::domain:
        return QStringLiteral("Domains");
    case PublishPageTab::stores:
        return QStringLiteral("Stores");
    }
    // Reached just by a value outside the enum. Leaving out a default case lets compilers warn
    // when a new tab is not handled.
    return QString();
}

QString icon(PublishPageTab tab)
{
    switch (tab) {
    case PublishPageTab::site:
        return QStringLiteral("public");
    case PublishPageTab::domain:
        return QStringLiteral("dns");
    case PublishPageTab::stores:
        return QStringLiteral("storefront");
    }
    return QString();
}

} // namespace orvane::PublishPageTabs
