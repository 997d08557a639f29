#pragma once

#include "app/roadmap/changelog_entry_model.h"
#include "app/roadmap/roadmap_item_model.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace orvane {

class ControllerRoadmap;
class OrvaneSearchTextField;
class OrvaneTextController;
class RoadmapItemDetailView;

// The public feedback board ("/FeedbackView"): features and bugs in four
// status columns, the changelog as a third tab, and an item's detail in place
// of the board. All state but the open item lives in the board controller.
class FeedbackView : public QWidget {
    Q_OBJECT
public:
    explicit FeedbackView(ControllerRoadmap *controller = nullptr, QWidget *parent = nullptr);
    ~FeedbackView() override;

    const std::optional<QString> &openItemId() const { return m_openItemId; }
    OrvaneSearchTextField *searchField() const { return m_search; }
    QWidget *body() const { return m_body; }

    void openItem(const RoadmapItemModel &item);
    void closeItem();
    QCoro::Task<void> submitFeedback(RoadmapItemType initialType = RoadmapItemType::feature);

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::optional<QString> viewerUid() const;
    void scheduleRebuild();
    void rebuild();
    // The new bar.
    QWidget *rebuildTabBar();
    // Tab reads the toolbar as it stands: back, the tab chips, then the
    // actions. The chips are made after the actions, each time anew.
    void orderToolbarTabStops(QWidget *tabBar);
    void showMessage(const QString &text);
    QCoro::Task<void> voteOn(RoadmapItemModel item);
    QCoro::Task<void> moveTo(RoadmapItemModel item, RoadmapItemStatus status);
    QCoro::Task<void> deleteChangelogEntry(ChangelogEntryModel entry);

    ControllerRoadmap &m_controller;
    OrvaneTextController *m_searchText;
    OrvaneSearchTextField *m_search;
    QWidget *m_tabBarHost;
    QWidget *m_back = nullptr;
    QList<QWidget *> m_toolbarActions;
    QVBoxLayout *m_bodyLayout;
    QWidget *m_body = nullptr;
    QPointer<RoadmapItemDetailView> m_detail;
    std::optional<QString> m_openItemId;
    std::optional<QString> m_deletingChangelogId;
    bool m_rebuildQueued = false;
    bool m_watching = false;
};

} // namespace orvane
