#pragma once

#include "app/ai/blocks/ai_feed_slot.h"
#include "app/ai/model/ai_activity_item.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace orvane {

class AiChatViewportLazyColumnWidget;

// What an activity feed is drawn from.
struct AiActivityFeedInputs {
    AiActivityItemList items;
    bool streaming = false;
    // The reply's thinking is open (false when not streaming).
    bool thinkingOpen = false;
    // "streaming" for the placeholder of a reply that still streams.
    QString messageId;
    std::optional<QString> projectRoot;
};

// One activity group of the work log: its items cut into slots (explore
// runs and tiles), each with a stable key, an estimated height and a live
// flag, mounted through the lazy column so that only the slots near the
// visible part of the transcript are built. Updated in place: slots that
// keep their key keep their views while the reply grows.
class AiActivityFeedWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSpacing = 4;
    static constexpr double kOverscan = 960;
    static constexpr double kFallbackExtent = 96;
    static constexpr int kBootHead = 3;
    static constexpr int kBootTail = 8;

    explicit AiActivityFeedWidget(const AiActivityFeedInputs &inputs, QWidget *parent = nullptr);

    void setInputs(const AiActivityFeedInputs &inputs);
    const AiActivityFeedInputs &inputs() const { return m_inputs; }
    const QList<AiFeedSlot> &slotList() const { return m_slots; }
    AiChatViewportLazyColumnWidget *column() const { return m_column; }
    // The view of slot `index` when it is built.
    QWidget *slotView(int index) const;

    static QList<AiFeedSlot> _slotsFor(const AiActivityItemList &items, const QHash<QString, QString> &fileLabels,
                                      bool streaming, bool thinkingOpen, const QString &messageId);
    static QList<AiFeedSlot> _exploreSlots(const QString &runKey, bool runLive,
                                          const QList<AiExploreActivity> &explores, const QString &messageId);
    static bool _isExploreGroupStreaming(const AiActivityItemList &items, qsizetype lastIndex, bool streaming,
                                         bool thinkingOpen);
    static QHash<QString, QString> _fileDiffDisplayLabels(const AiActivityItemList &items);

private:
    QWidget *_buildSlot(QWidget *parent, int index) const;
    bool _refreshSlot(QWidget *view, int index) const;

    AiActivityFeedInputs m_inputs;
    QList<AiFeedSlot> m_slots;
    // The labels are worked out again only when the changed paths do.
    QStringList m_labelPaths;
    QHash<QString, QString> m_labels;
    AiChatViewportLazyColumnWidget *m_column;
    bool m_initialised = false;
};

} // namespace orvane
