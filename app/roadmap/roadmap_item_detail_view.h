/*
 * Declares the page for a single roadmap item, which is named by its id and looked up anew for
 * each drawing instead of being stored. The coroutines take the item by value, because they can
 * outlast the widgets that started them.
 */
#pragma once

#include "app/core/subscription.h"
#include "app/roadmap/roadmap_comment_model.h"
#include "app/roadmap/roadmap_item_model.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QPlainTextEdit;
class QVBoxLayout;

namespace orvane {

class ControllerRoadmap;
class OrvaneButton;

// One item in place of the board: its sections, files, votes, the staff
// actions and the opinions, with a box to post one.
class RoadmapItemDetailView : public QWidget {
    Q_OBJECT
public:
    RoadmapItemDetailView(ControllerRoadmap &controller, QString itemId, QString backLabel,
                          std::function<void()> onBack, QWidget *parent = nullptr);

    const QString &itemId() const { return m_itemId; }
    QPlainTextEdit *opinionField() const { return m_opinion; }
    OrvaneButton *postButton() const { return m_post; }
    const QList<RoadmapCommentModel> &comments() const { return m_comments; }

    static QString opinionsHeading(qsizetype count);

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::optional<QString> viewerUid() const;
    void scheduleRebuild();
    void rebuild();
    void showMessage(const QString &text);
    QWidget *buildStaffBar(const RoadmapItemModel &item, QWidget *parent);
    QCoro::Task<void> toggleVote(RoadmapItemModel item);
    QCoro::Task<void> postOpinion();
    QCoro::Task<void> updateStatus(RoadmapItemModel item, RoadmapItemStatus status);
    QCoro::Task<void> deleteItem(RoadmapItemModel item);

    // Held by reference, so the controller must outlive the view.
    ControllerRoadmap &m_controller;
    QString m_itemId;
    QString m_backLabel;
    std::function<void()> m_onBack;
    // Empty until the stream first delivers, so the page may open with "0 Opinions".
    QList<RoadmapCommentModel> m_comments;
    Subscription m_commentsSubscription;
    QVBoxLayout *m_contentLayout;
    // Null before the first rebuild, then replaced by each one; don't keep pointers to its
    // children.
    QWidget *m_content = nullptr;
    QPlainTextEdit *m_opinion;
    OrvaneButton *m_post;
    // These three are true only while their controller call is awaited, and must be reset on
    // failure too.
    bool m_posting = false;
    bool m_updatingStatus = false;
    bool m_deleting = false;
    bool m_markedRead = false;
    bool m_rebuildQueued = false;
};

} // namespace orvane
