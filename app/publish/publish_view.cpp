/*
 * Hosts the publish screen: a toolbar, a project header, a sidebar of tabs and one page at a time.
 * The first time it is shown it asks the hosting controller to load the open project's site. After
 * that, changes in the project, publish and hosting controllers all lead to refresh(), which
 * settles the tab, error and sidebar and passes a key to rebuildBody(). The body is replaced only
 * when that key differs, so ordinary updates leave the current page in place.
 */
#include "app/publish/publish_view.h"

#include "app/billing/billing_text_label.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/platform/controller_navigator.h"
#include "app/project/controller_project.h"
#include "app/publish/controller_hosting.h"
#include "app/publish/controller_publish.h"
#include "app/publish/publish_address_helper.h"
#include "app/publish/publish_kit.h"
#include "app/publish/publish_nav_sidebar_widget.h"
#include "app/publish/publish_page_skeleton.h"
#include "app/publish/publish_site_page_widget.h"
#include "app/publish/publish_domains_page_widget.h"
#include "app/publish/deploy_store_order_widget.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dashboard_subview_toolbar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr int kMaxContentWidth = 1180;

} // namespace

// Builds the fixed frame only. The sidebar and the page depend on the project and are created by
// refresh() and rebuildBody().
PublishView::PublishView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PublishView"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(OrvaneColors::baseSurface));
    setPalette(pal);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_openLive = publishOutlinedButton(QStringLiteral("Open live site"), this);
    m_openLive->setIconName(QStringLiteral("open_in_new"));
    // Hidden until refresh() finds both an address and a release.
    m_openLive->setVisible(false);
    connect(m_openLive, &OrvaneButton::clicked, this,
            [] { PublishAddressHelper::open(appContainer().read<ControllerHosting>().hosting().canonicalUrl); });
    outer->addWidget(new OrvaneDashboardSubviewToolbar(
        [this] { appContainer().read<ControllerNavigator>().popView(this); }, nullptr, {m_openLive}, this));

    auto *scroll = new QScrollArea(this);
    // The canvas follows the viewport's width, so the content wraps and scrolls only vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);
    auto *canvas = new QWidget(scroll);
    canvas->setAutoFillBackground(false);
    auto *centring = new QHBoxLayout(canvas);
    centring->setContentsMargins(24, 20, 24, 24);
    m_content = new QWidget(canvas);
    m_content->setMaximumWidth(kMaxContentWidth);
    // The weights 1, 100 and 1 give the content nearly all the width until it reaches its maximum;
    // the rest is then split between the sides. With 1552 pixels inside the margins the content
    // gets 1180 and each side 186.
    centring->addStretch(1);
    centring->addWidget(m_content, 100);
    centring->addStretch(1);
    scroll->setWidget(canvas);

    m_contentColumn = new QVBoxLayout(m_content);
    m_contentColumn->setContentsMargins(0, 0, 0, 0);
    m_contentColumn->setSpacing(20);

    m_noProject = billingTextLabel(QStringLiteral("Open a project first, then publish."), m_content, 14, 400,
                                   OrvaneColors::mutedText);
    static_cast<QLabel *>(m_noProject)->setAlignment(Qt::AlignCenter);
    m_contentColumn->addWidget(m_noProject);

    m_header = new QWidget(m_content);
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(12);
    headerRow->addWidget(publishIconTile(QStringLiteral("rocket_launch"), m_header, 44));
    auto *headerText = new QVBoxLayout;
    headerText->setSpacing(2);
    headerText->addWidget(billingTextLabel(QStringLiteral("Publish"), m_header, 22, 700, OrvaneColors::text));
    m_projectName = billingTextLabel(QString(), m_header, 13, 400, OrvaneColors::mutedText);
    headerText->addWidget(m_projectName);
    headerRow->addLayout(headerText, 1);
    m_contentColumn->addWidget(m_header);

    m_row = new QWidget(m_content);
    auto *row = new QHBoxLayout(m_row);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    m_bodyColumn = new QVBoxLayout;
    m_bodyColumn->setContentsMargins(0, 0, 0, 0);
    m_bodyColumn->setSpacing(12);
    // The error label is the first item of the body column, so pages and skeletons appended later
    // appear under it.
    m_error = billingTextLabel(QString(), m_row, 13, 500, OrvaneColors::red);
    m_error->setVisible(false);
    m_bodyColumn->addWidget(m_error);
    row->addLayout(m_bodyColumn, 1);
    m_contentColumn->addWidget(m_row);
    m_contentColumn->addStretch(1);

    connect(&appContainer().read<ControllerProject>(), &ChangeNotifier::changed, this, &PublishView::refresh);
    connect(&appContainer().read<ControllerPublish>(), &ChangeNotifier::changed, this, &PublishView::refresh);
    connect(&appContainer().read<ControllerHosting>(), &ChangeNotifier::changed, this, &PublishView::refresh);
    // Read before the first refresh(), so a load already under way is seen to finish when its end
    // is signalled.
    m_wasLoading = appContainer().read<ControllerHosting>().isLoading();
    refresh();
}

QList<PublishPageTab> PublishView::tabs() const
{
    // The tabs depend on the open project, so they are worked out on each call and not stored.
    return ControllerPublish::tabsFor(appContainer().read<ControllerProject>().project());
}

bool PublishView::showsPlaceholder() const
{
    return m_placeholder != nullptr;
}

// Starts the first load once. Later shows, for instance after another view covered this one, do
// not load again.
void PublishView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    const QPointer<PublishView> self(this);
    // Opening waits until after a frame, by which time the view may be gone or hidden; both are
    // checked first.
    afterFrame(this, [self] {
        if (self && self->isVisible())
            self->open();
    });
}

// Clears the publish controller's state and loads the site of the open project.
void PublishView::open()
{
    // Set here too, so that a direct call before the first show keeps showEvent() from loading a
    // second time.
    m_opened = true;
    const std::optional<ProjectModel> project = appContainer().read<ControllerProject>().project();
    appContainer().read<ControllerPublish>().reset();
    if (!project) {
        // Without a project no load will run to end the first-load state, so it is ended here.
        m_firstLoad = false;
        refresh();
        return;
    }
    spawn(appContainer().read<ControllerHosting>().loadForProject(project->uid), "PublishView.load");
}

void PublishView::keyPressEvent(QKeyEvent *event)
{
    // Only a plain Escape closes the view; with a modifier held the key goes to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        appContainer().read<ControllerNavigator>().popView(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

void PublishView::refresh()
{
    const ControllerHosting &hosting = appContainer().read<ControllerHosting>();
    const bool loading = hosting.isLoading();
    // The first load counts as done only when loading goes from true to false. Testing the flag
    // alone would show a page with no data before the load had begun.
    if (m_firstLoad && m_wasLoading && !loading)
        m_firstLoad = false;
    m_wasLoading = loading;

    const SiteHostingModel &site = hosting.hosting();
    m_openLive->setVisible(!site.canonicalUrl.trimmed().isEmpty() && !site.currentReleaseId.trimmed().isEmpty());

    const std::optional<ProjectModel> project = appContainer().read<ControllerProject>().project();
    m_noProject->setVisible(!project);
    m_header->setVisible(bool(project));
    m_row->setVisible(bool(project));
    if (!project) {
        // An empty key has no project id, so this removes the page or skeleton and builds nothing.
        rebuildBody(BodyKey{});
        return;
    }
    m_projectName->setText(project->name);

    const QList<PublishPageTab> shown = tabs();
    const PublishPageTab selected = appContainer().read<ControllerPublish>().selectedTab();
    // The chosen tab may not be offered for this project; the Site tab then stands in, without
    // changing the controller's selection.
    m_shownTab = shown.contains(selected) ? selected : PublishPageTab::site;
    // The stores tab does not wait for hosting data, so neither the skeleton nor a hosting error
    // appears on it.
    const bool waits = m_shownTab != PublishPageTab::stores;
    const bool placeholder = waits && (loading || m_firstLoad);
    const std::optional<QString> error = waits ? hosting.error() : std::nullopt;
    m_error->setVisible(bool(error));
    m_error->setText(error.value_or(QString()));

    // The sidebar is built for a fixed list of tabs: a different list needs a new one, while a
    // mere change of tab only moves the selection.
    if (!m_sidebar || m_sidebar->tabs() != shown) {
        delete m_sidebar;
        m_sidebar = new PublishNavSidebarWidget(
            shown, m_shownTab, [](PublishPageTab tab) { appContainer().read<ControllerPublish>().selectTab(tab); },
            m_row);
        // Position 0 keeps a rebuilt sidebar to the left of the body column, which is already in
        // the row.
        static_cast<QHBoxLayout *>(m_row->layout())->insertWidget(0, m_sidebar, 0, Qt::AlignTop);
        // A child created after its parent is on screen stays hidden until it is shown.
        m_sidebar->show();
    } else {
        m_sidebar->setSelected(m_shownTab);
    }
    rebuildBody(BodyKey{project->uid, project->typeId, m_shownTab, placeholder});
}

// Swaps the body for the one the key describes: nothing, a skeleton or a page. The key holds
// project id, type, tab and the skeleton flag, so a load that finishes changes it and brings in
// the page.
void PublishView::rebuildBody(const BodyKey &key)
{
    // An equal key keeps the existing page, and with it whatever the user has entered or scrolled
    // to.
    if (m_bodyKey == key)
        return;
    m_bodyKey = key;
    delete m_placeholder;
    m_placeholder = nullptr;
    // A page's own button may have switched the tab: it goes once its
    // handler has returned.
    if (m_page) {
        // Hidden at once because it stays in the layout until the event loop deletes it; a hidden
        // widget takes no room beside the new page.
        m_page->hide();
        m_page->deleteLater();
        m_page = nullptr;
    }
    if (!key.projectId)
        return;
    if (key.placeholder) {
        m_placeholder = new PublishPageSkeleton(m_row);
        m_bodyColumn->addWidget(m_placeholder);
        m_placeholder->show();
        return;
    }
    m_page = buildPage(key.tab);
    m_bodyColumn->addWidget(m_page);
    m_page->show();
}

// Needs an open project, since the optional is read unchecked. refresh() ensures this by sending
// an empty key when there is none, and rebuildBody() then returns before this call.
QWidget *PublishView::buildPage(PublishPageTab tab)
{
    const ProjectModel project = *appContainer().read<ControllerProject>().project();
    switch (tab) {
    case PublishPageTab::site:
        return new PublishSitePageWidget(project, m_row);
    case PublishPageTab::domain:
        return new PublishDomainsPageWidget(
            project, [] { appContainer().read<ControllerPublish>().selectTab(PublishPageTab::site); }, m_row);
    case PublishPageTab::stores:
        // Leaves the switch for the return below, which also gives the function a result for a
        // value outside the listed tabs.
        break;
    }
    return new DeployStoreOrderWidget(project, m_row);
}

} // namespace orvane
