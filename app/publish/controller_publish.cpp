/*
 * Works out which pages the Publish view offers a project and holds the selected one, telling
 * listeners when another page is picked.
 */
#include "app/publish/controller_publish.h"

#include "app/platform/project_type.h"

namespace orvane {

QList<PublishPageTab> ControllerPublish::tabsFor(const std::optional<ProjectModel> &project)
{
    QList<PublishPageTab> tabs{PublishPageTab::site, PublishPageTab::domain};
    if (ProjectType::fromId(project ? project->typeId : QString()).allowsStoreDeploy)
        tabs << PublishPageTab::stores;
    return tabs;
}

void ControllerPublish::selectTab(PublishPageTab tab)
{
    if (tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    notifyListeners();
}

void ControllerPublish::reset()
{
    m_selectedTab = PublishPageTab::site;
    // Sent even when the Site page was already selected, unlike in selectTab.
    notifyListeners();
}

} // namespace orvane
