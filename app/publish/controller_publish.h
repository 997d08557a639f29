#pragma once

#include "app/core/change_notifier.h"
#include "app/project/project_model.h"
#include "app/publish/publish_page_tab.h"

#include <QList>

#include <optional>

namespace orvane {

// Which page of the Publish view is selected. Outlives the view; every visit
// starts on the Site page again.
class ControllerPublish : public ChangeNotifier {
    Q_OBJECT
public:
    PublishPageTab selectedTab() const { return m_selectedTab; }

    // Site and Domains, and Stores when the project's type can ship to app
    // stores; no project counts as the default type.
    static QList<PublishPageTab> tabsFor(const std::optional<ProjectModel> &project);

    void selectTab(PublishPageTab tab);
    void reset();

private:
    PublishPageTab m_selectedTab = PublishPageTab::site;
};

} // namespace orvane
