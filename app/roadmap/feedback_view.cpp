/*
 * Builds the feedback board view: a toolbar that stays for the view's life, and below it a tab bar
 * and one body widget that are replaced as state changes. Change notices from the controller and
 * the view's own open and close calls go through scheduleRebuild(), which queues a single
 * rebuild(); that picks a skeleton, the changelog, a type board or an item's detail. User actions
 * run as spawned coroutines that call the controller and show the message it returns. Since the
 * view can be destroyed while one of them waits, each checks a QPointer to itself before touching
 * the view again.
 */
#include "app/roadmap/feedback_view.h"

#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/platform/controller_navigator.h"
#include "app/release/publish_app_release_dialog.h"
#include "app/roadmap/changelog_tab_widget.h"
#include "app/roadmap/controller_roadmap.h"
#include "app/roadmap/roadmap_item_detail_view.h"
#include "app/roadmap/roadmap_submit_dialog.h"
#include "app/roadmap/roadmap_tab_bar_widget.h"
#include "app/roadmap/roadmap_type_board_tab.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dashboard_subview_toolbar.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_form_keys.h"
#include "app/ui/orvane_snack_bar_text.h"
#include "app/ui/orvane_search_text_field.h"
#include "app/ui/orvane_skeleton.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/orvane_toolbar_back_button.h"
#include "app/ui/task_progress.h"
#include "app/ui/theme_helper.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {

// A null controller means the shared one from the app container. Only a reference is kept, so the
// controller has to outlive the view. The tab bar host, the toolbar and the body layout must all
// be in place before the rebuild() at the end, which fills them.
FeedbackView::FeedbackView(ControllerRoadmap *controller, QWidget *parent)
    : QWidget(parent), m_controller(controller ? *controller : appContainer().read<ControllerRoadmap>())
{
    setObjectName(QStringLiteral("FeedbackView"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, rgba(OrvaneColors::baseSurface));
    setPalette(pal);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_tabBarHost = new QWidget(this);
    // The layout belongs to the host and is reached later through layout(), which is where
    // rebuildTabBar() swaps the bars.
    new QHBoxLayout(m_tabBarHost);
    m_tabBarHost->layout()->setContentsMargins(0, 0, 0, 0);
    // The field starts from the kept search, so the board never filters by
    // text the field does not show.
    m_searchText = new OrvaneTextController(m_controller.searchQuery(), this);
    m_search = new OrvaneSearchTextField(m_searchText, QStringLiteral("Search…"), this);
    m_search->setFieldWidth(220);
    connect(m_search, &OrvaneSearchTextField::changed, this,
            [this](const QString &text) { m_controller.setSearchQuery(text); });
    QList<QWidget *> actions{m_search};
    // The right is read once, while the toolbar is built. rebuild() renews the tab bar and the
    // body but not these actions.
    if (m_controller.canDeleteItems()) {
        auto *publish = new OrvaneButton(QStringLiteral("Publish release"), ThemeHelper::orvaneOutlinedButtonStyle(), this);
        publish->setIconName(QStringLiteral("cloud_upload"));
        connect(publish, &QAbstractButton::clicked, this, [this] {
            spawn(showPublishAppReleaseDialog(this), QStringLiteral("FeedbackView.publishRelease"));
        });
        actions.append(publish);
    }
    auto *add = new OrvaneButton(QStringLiteral("Add"), ThemeHelper::orvaneFilledButtonStyle(), this);
    add->setObjectName(QStringLiteral("FeedbackAddButton"));
    add->setIconName(QStringLiteral("add"));
    connect(add, &QAbstractButton::clicked, this,
            [this] { spawn(submitFeedback(RoadmapItemType::feature), QStringLiteral("FeedbackView.submit")); });
    actions.append(add);
    auto *toolbar = new OrvaneDashboardSubviewToolbar(
        [this] { appContainer().read<ControllerNavigator>().popView(this); }, m_tabBarHost, actions, this);
    // Kept for orderToolbarTabStops(), which runs again for each new tab bar and does nothing
    // while m_back is null.
    m_back = toolbar->backButton();
    m_toolbarActions = actions;
    outer->addWidget(toolbar);
    m_bodyLayout = new QVBoxLayout;
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(m_bodyLayout, 1);

    // The signal leads to a queued rebuild, not a direct one, so a controller that reports several
    // changes in a row costs one redraw.
    connect(&m_controller, &ChangeNotifier::changed, this, &FeedbackView::scheduleRebuild);
    rebuild();
}

FeedbackView::~FeedbackView()
{
    // The live lists end once the board is gone, after this frame.
    QPointer<ControllerRoadmap> controller(&m_controller);
    // The application is the context object because this view no longer exists when the timer
    // fires. The QPointer covers the case that the controller has gone by then too.
    QTimer::singleShot(0, qApp, [controller] {
        if (controller)
            controller->cancelStream();
    });
}

void FeedbackView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again, for example after being hidden. The
    // flag lets only the first one start the watch.
    if (m_watching)
        return;
    m_watching = true;
    QPointer<FeedbackView> self(this);
    afterFrame(this, [self] {
        if (self)
            spawn(self->m_controller.watchItems(), QStringLiteral("FeedbackView.watchItems"));
    });
}

std::optional<QString> FeedbackView::viewerUid() const { return m_controller.signedInUid(); }

void FeedbackView::scheduleRebuild()
{
    // Requests made while one is pending fold into it: three changes before the event loop runs
    // again give one rebuild(). The queued call has this view as its context, so Qt drops it if
    // the view is destroyed first.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
}

QWidget *FeedbackView::rebuildTabBar()
{
    QLayout *layout = m_tabBarHost->layout();
    // takeAt() hands over the layout item but does not delete the widget in it, so both are
    // disposed of here. The old bar is hidden at once because deleteLater() leaves it alive until
    // the event loop runs, and it would otherwise show beside the new one.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    QPointer<FeedbackView> self(this);
    auto *bar = new RoadmapTabBarWidget(
        m_controller,
        [self](RoadmapTab tab) {
            if (!self)
                return;
            // The tab is set first, so the rebuild that closeItem() queues already draws the new
            // tab. With no item open closeItem() returns early, and the redraw then rests on the
            // controller's change notice.
            self->m_controller.setSelectedTab(tab);
            self->closeItem();
        },
        m_tabBarHost);
    layout->addWidget(bar);
    orderToolbarTabStops(bar);
    return bar;
}

void FeedbackView::orderToolbarTabStops(QWidget *tabBar)
{
    if (!m_back)
        return;
    // With the publish button present the order is back, the chips, search, Publish release, Add.
    // An action that holds focusable widgets of its own contributes those; one that holds none is
    // a stop itself.
    QList<QWidget *> order{m_back};
    order << OrvaneFocusRing::tabStopsIn(tabBar);
    for (QWidget *action : std::as_const(m_toolbarActions)) {
        const QList<QWidget *> inside = OrvaneFocusRing::tabStopsIn(action);
        if (inside.isEmpty())
            order << action;
        else
            order << inside;
    }
    OrvaneFormKeys::setTabOrder(order);
}

void FeedbackView::rebuild()
{
    // Cleared before any work, so a change that arrives during the rebuild can queue another
    // instead of being lost.
    m_rebuildQueued = false;
    // Focus survives the rebuild by the name of what held it.
    QWidget *focused = QApplication::focusWidget();
    // The name has to be read before rebuildTabBar(), since hiding the old bar takes the focus
    // away from a chip in it. Focus outside this view, or on an unnamed widget, gives an empty
    // name and is left alone.
    const QString focusName = focused && isAncestorOf(focused) ? focused->objectName() : QString();
    QWidget *tabBar = rebuildTabBar();
    // The tab chips are drawn again too: a chip pressed from the keyboard
    // keeps the focus.
    if (!focusName.isEmpty()) {
        if (auto *again = tabBar->findChild<QWidget *>(focusName))
            again->setFocus(Qt::OtherFocusReason);
    }

    // The skeleton is only for a load with nothing to show. If 12 items are listed while a load is
    // running, they stay on screen.
    const bool loading = m_controller.isLoading() && m_controller.filteredItems().isEmpty();
    if (m_openItemId && !loading) {
        // An existing detail is kept as it is across rebuilds, so a change notice renews the tab
        // bar but does not throw away what the user is doing in the detail.
        if (!m_detail) {
            if (m_body) {
                m_body->hide();
                m_body->deleteLater();
            }
            const QString backLabel = m_controller.selectedTab() == RoadmapTab::bugs        ? QStringLiteral("Bugs")
                                      : m_controller.selectedTab() == RoadmapTab::changelog ? QStringLiteral("Changelog")
                                                                                            : QStringLiteral("Features");
            QPointer<FeedbackView> self(this);
            m_detail = new RoadmapItemDetailView(m_controller, *m_openItemId, backLabel, [self] {
                if (self)
                    self->closeItem();
            });
            // The detail and the body are now the same widget under two pointers. Code that
            // deletes one must clear or replace the other.
            m_body = m_detail;
            m_bodyLayout->addWidget(m_body);
        }
        return;
    }
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    // Also reached with an item still open while a load has nothing to show. The detail goes with
    // the body, but m_openItemId stays, so the rebuild after loading makes a new detail for the
    // same item.
    m_detail = nullptr;
    if (loading) {
        m_body = new OrvaneSkeletonList(6, 18, this);
    } else if (m_controller.selectedTab() == RoadmapTab::changelog) {
        QPointer<FeedbackView> self(this);
        // The id of the entry being deleted is handed over at construction, so a change to it
        // shows only after another rebuild.
        m_body = new ChangelogTabWidget(m_controller, m_deletingChangelogId, [self](const ChangelogEntryModel &entry) {
            if (self)
                spawn(self->deleteChangelogEntry(entry), QStringLiteral("FeedbackView.deleteChangelogEntry"));
        });
    } else {
        // The board's callbacks hold a QPointer, not the bare view, and check it on each call.
        // Voting and moving are coroutines and are spawned; opening only records an id.
        QPointer<FeedbackView> self(this);
        RoadmapKanbanWidget::Actions actions;
        actions.open = [self](const RoadmapItemModel &item) {
            if (self)
                self->openItem(item);
        };
        actions.vote = [self](const RoadmapItemModel &item) {
            if (self)
                spawn(self->voteOn(item), QStringLiteral("FeedbackView.vote"));
        };
        actions.changeStatus = [self](const RoadmapItemModel &item, RoadmapItemStatus status) {
            if (self)
                spawn(self->moveTo(item, status), QStringLiteral("FeedbackView.moveCard"));
        };
        const RoadmapItemType type =
            m_controller.selectedTab() == RoadmapTab::bugs ? RoadmapItemType::bug : RoadmapItemType::feature;
        m_body = new RoadmapTypeBoardTab(m_controller, type, viewerUid(), actions);
    }
    m_bodyLayout->addWidget(m_body);
    // Second half of the focus repair: the name was looked for among the chips above and is now
    // looked for in the new body. If neither has it, the focus stays where it is.
    if (!focusName.isEmpty()) {
        if (auto *again = m_body->findChild<QWidget *>(focusName))
            again->setFocus(Qt::OtherFocusReason);
    }
}

void FeedbackView::openItem(const RoadmapItemModel &item)
{
    // Only the id is stored. The detail widget is made by the queued rebuild, after the card's
    // callback has returned.
    m_openItemId = item.uid;
    scheduleRebuild();
}

void FeedbackView::closeItem()
{
    if (!m_openItemId)
        return;
    m_openItemId.reset();
    if (m_detail) {
        m_detail->hide();
        m_detail->deleteLater();
        m_detail = nullptr;
        // The body was the detail just handed to deleteLater(). That deletion is queued ahead of
        // the rebuild requested below, so a pointer left here would have rebuild() call hide() on
        // a deleted widget.
        m_body = nullptr;
    }
    scheduleRebuild();
}

void FeedbackView::showMessage(const QString &text)
{ showOrvaneSnackBarText(this, text); }

// The item is taken by value because the coroutine outlives the callback whose reference it came
// from. A returned message is shown; none means there is nothing to tell the user.
QCoro::Task<void> FeedbackView::voteOn(RoadmapItemModel item)
{
    QPointer<FeedbackView> self(this);
    const std::optional<QString> uid = viewerUid();
    const std::optional<QString> message = co_await m_controller.toggleVote(item, uid);
    if (self && message)
        self->showMessage(*message);
}

QCoro::Task<void> FeedbackView::moveTo(RoadmapItemModel item, RoadmapItemStatus status)
{
    // A card dropped back on its own column ends here, without a call to the controller.
    if (item.status == status)
        co_return;
    QPointer<FeedbackView> self(this);
    const QString id = item.uid;
    const std::optional<QString> message = co_await m_controller.updateItemStatus(id, status);
    if (self && message)
        self->showMessage(*message);
}

QCoro::Task<void> FeedbackView::submitFeedback(RoadmapItemType initialType)
{
    QPointer<FeedbackView> self(this);
    QCoro::Task<std::optional<RoadmapSubmission>> asking = showRoadmapSubmitDialog(this, initialType);
    const std::optional<RoadmapSubmission> submission = co_await std::move(asking);
    if (!submission || !self)
        co_return;
    // The task's lambda holds const copies, so it reports through this shared slot. After the run,
    // an empty optional means success and a text is the failure to show.
    auto outcome = std::make_shared<std::optional<QString>>();
    // The task captures the controller itself and not the view, so a submission under way does not
    // depend on the view still being there.
    ControllerRoadmap *controller = &m_controller;
    const RoadmapSubmission sent = *submission;
    TaskProgress::Task task = [controller, sent, outcome]() -> QCoro::Task<void> {
        *outcome = co_await controller->submitItem(sent.title, sent.description, sent.type, sent.attachments);
    };
    const bool files = !sent.attachments.isEmpty();
    QCoro::Task<void> running = appContainer().port<TaskProgress>().run(
        task, files ? QStringLiteral("Uploading attachments…") : QStringLiteral("Submitting feedback…"), {}, {},
        files ? QStringLiteral("Then posting your question") : QStringLiteral("Posting your question"),
        QStringLiteral("forum"));
    co_await std::move(running);
    if (!self)
        co_return;
    // The first dereference reaches the optional, the second the text inside it.
    if (*outcome) {
        self->showMessage(**outcome);
        co_return;
    }
    self->showMessage(QStringLiteral("Thanks — your feedback was submitted."));
    // Follows the type that was sent, not initialType, because the dialog returns a type of its
    // own. A bug submitted from a dialog opened for a feature leads to the bugs tab, where its
    // card belongs.
    self->m_controller.setSelectedTab(sent.type == RoadmapItemType::bug ? RoadmapTab::bugs : RoadmapTab::features);
}

QCoro::Task<void> FeedbackView::deleteChangelogEntry(ChangelogEntryModel entry)
{
    // One deletion at a time: a request made while another entry is being deleted is dropped
    // without a message.
    if (m_deletingChangelogId)
        co_return;
    QPointer<FeedbackView> self(this);
    ConfirmDialogOptions options;
    options.tone = OrvaneDialogTone::destructive;
    const QString message = QStringLiteral("Removes “") + entry.title +
                            QStringLiteral("” from Changelog for everyone. This does not unpublish the app release.");
    const QString title = QStringLiteral("Delete this changelog note?");
    const QString confirmLabel = QStringLiteral("Delete");
    QCoro::Task<bool> asking = showOrvaneConfirmDialog(this, title, message, confirmLabel, options);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self)
        co_return;
    // Set only after the user confirms, and followed by a rebuild so the changelog tab is built
    // again with this id.
    m_deletingChangelogId = entry.uid;
    scheduleRebuild();
    const QString id = entry.uid;
    const std::optional<QString> failure = co_await m_controller.deleteChangelogEntry(id);
    if (!self)
        co_return;
    // Released on success and failure alike; otherwise the check at the top would refuse every
    // later deletion in this view.
    self->m_deletingChangelogId.reset();
    self->scheduleRebuild();
    self->showMessage(failure.value_or(QStringLiteral("Changelog note deleted.")));
}

} // namespace orvane
