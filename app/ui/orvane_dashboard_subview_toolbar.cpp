/*
 * Lays out a sub-screen's top bar and keeps its back label in step with navigation and the open
 * project. The constructor builds one row inside the desktop chrome, then subscribes a single
 * refresh to both sources of change. Each refresh reads the route stack and the project source
 * again, so no label state is cached here. The project source is shared by every toolbar and has
 * to be set before a toolbar is built for its notifier to be connected.
 */
#include "app/ui/orvane_dashboard_subview_toolbar.h"

#include "app/core/app_container.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/orvane_back_destination_helper.h"
#include "app/platform/orvane_desktop_chrome.h"
#include "app/ui/orvane_toolbar_back_button.h"
#include "app/ui/orvane_toolbar_band.h"

#include <QHBoxLayout>

namespace orvane {
namespace {

OrvaneDashboardSubviewToolbar::OpenProjectSource &subviewOpenProjectSource()
{
    static OrvaneDashboardSubviewToolbar::OpenProjectSource source;
    return source;
}

QHBoxLayout *subviewTightRow(QWidget *owner)
{
    auto *row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    return row;
}

} // namespace

// Toolbars that already exist read the new name at their next refresh, but stay connected to the
// notifier they found when they were constructed.
void OrvaneDashboardSubviewToolbar::setOpenProjectSource(OpenProjectSource source)
{
    subviewOpenProjectSource() = std::move(source);
}

const OrvaneDashboardSubviewToolbar::OpenProjectSource &OrvaneDashboardSubviewToolbar::openProjectSource()
{
    return subviewOpenProjectSource();
}

OrvaneDashboardSubviewToolbar::OrvaneDashboardSubviewToolbar(std::function<void()> onBack, QWidget *centre,
                                                             const QList<QWidget *> &actions, QWidget *parent)
    : QWidget(parent), m_back(new OrvaneToolbarBackButton(QString(), std::move(onBack)))
{
    auto *content = new QWidget;
    auto *row = subviewTightRow(content);
    row->setContentsMargins(24, 0, 0, 0);
    // Inside the bar the back button sits centre-left in a 28 px box.
    row->addWidget(m_back, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The drag region is created even without a centre element. Its stretch of 1 takes the spare
    // width, which pushes the actions to the right edge.
    QWidget *dragChild = nullptr;
    if (centre) {
        dragChild = new QWidget;
        auto *centring = subviewTightRow(dragChild);
        centring->addStretch(1);
        centring->addWidget(centre, 0, Qt::AlignCenter);
        centring->addStretch(1);
    }
    row->addWidget(new OrvaneDesktopTitleBarDragRegion(dragChild, true), 1);
    if (!actions.isEmpty()) {
        auto *actionBox = new QWidget;
        auto *actionRow = subviewTightRow(actionBox);
        for (QWidget *action : actions)
            actionRow->addWidget(action, 0, Qt::AlignVCenter);
        row->addWidget(actionBox, 0);
    }
    auto *outer = subviewTightRow(this);
    outer->addWidget(new OrvaneDesktopToolbarChrome(content, QColor::fromRgba(OrvaneToolbarBand::kBandColor)));

    const auto refresh = [this] { refreshBackLabel(); };
    watch<ControllerNavigator>(this, refresh);
    // Both the function and the notifier it returns may be absent; the label then follows
    // navigation alone. Using this as the connection's context ends it with the toolbar.
    if (const auto &notifierOf = subviewOpenProjectSource().notifier) {
        if (ChangeNotifier *notifier = notifierOf())
            connect(notifier, &ChangeNotifier::changed, this, refresh);
    }
    // The button was created with an empty label, so it gets its first real one here.
    refreshBackLabel();
}

// The last stack entry is the current screen, so the one before it is the destination: with three
// routes, index 1 is read. With fewer than two, the helper receives no previous route.
void OrvaneDashboardSubviewToolbar::refreshBackLabel()
{
    const QStringList &stack = appContainer().read<ControllerNavigator>().routeStack();
    std::optional<QString> previous;
    if (stack.size() >= 2)
        previous = stack.at(stack.size() - 2);
    std::optional<QString> projectName;
    if (const auto &nameOf = subviewOpenProjectSource().name)
        projectName = nameOf();
    const QString label = OrvaneBackDestinationHelper::labelForRoute(previous, projectName);
    m_back->setLabel(label, OrvaneBackDestinationHelper::tooltipFor(label));
}

} // namespace orvane
