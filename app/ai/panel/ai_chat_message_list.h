#pragma once

#include "app/core/clock.h"
#include "app/remote/message_model.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvane {

class AiChatListExtentCache;
class AiChatListExtentReporter;
class AiChatListSummarizeRow;
class ControllerAiAssistant;
class OrvaneScrollable;
class OrvaneScrollPosition;
class OrvaneSmoothScrollController;
class SafeScrollbar;

// What the transcript list reports to the panel's scroll logic.
struct AiChatMessageListCallbacks {
    // True while the panel itself moves the list.
    std::function<bool()> isProgrammaticScroll;
    std::function<void()> onScrollMetricsChanged;
    std::function<void()> onScrollUpIntent;
    std::function<void()> onUserScrollStart;
    std::function<void()> onUserScrollEnd;
    // A reply block was opened or closed by the user.
    std::function<void()> onUserLayoutChange;
};

// The selected chat's transcript: one row per message and, while its turn
// streams, the live row. Only rows near the viewport have widgets.
class AiChatMessageList : public QAbstractScrollArea {
    Q_OBJECT
public:
    static inline const QString kStreamingRowKey = QStringLiteral("streaming-message");
    static inline const QString kMessageIndexKeyPrefix = QStringLiteral("message-index-");
    static inline const QString kHiddenRowNamePrefix = QStringLiteral("hidden-delivery-error-");
    // Pixels beyond the viewport, above and below, whose rows have widgets.
    static constexpr int kCacheExtent = 1600;
    static constexpr int kHydratingCacheExtent = 400;
    static constexpr int kMaxExtentCaches = 8;
    static constexpr qint64 kHoverUnlockMs = 120;
    // Wheel steps this close to an end scroll nothing and count as nothing.
    static constexpr double kWheelEdgeSlop = 2.0;
    static constexpr double kWheelMinDelta = 0.01;
    static constexpr int kMessageInset = 14;
    static constexpr int kSummaryGap = 8;
    static constexpr int kGapAfterUserRow = 8;
    static constexpr int kGapAfterOtherRow = 12;
    static constexpr int kMaxLayoutPasses = 8;
    // Rows of the cache extent outside the viewport built per frame. Rows in
    // view are built at once; the others stand as boxes of their last
    // measured height (or the estimate) and are built over the next frames,
    // nearest first, so that a scroll or a new transcript does not build a
    // screenful of heavy replies in one frame. Two: a fast scroll brings
    // more than one short row a frame into the extent, and at one a frame
    // the built rows fell behind until rows were built as they came into
    // view, several in one frame and showing their placeholders.
    static constexpr int kOffscreenBuildsPerFrame = 2;

    AiChatMessageList(ControllerAiAssistant &assistant, OrvaneSmoothScrollController *scrollController,
                      AiChatMessageListCallbacks callbacks, QWidget *parent = nullptr);
    ~AiChatMessageList() override;

    // The transcript length as the panel observed it.
    void setMessageCount(int count);
    int messageCount() const { return m_messageCount; }

    // While true (the default) a list scrolled to its end stays there when
    // rows grow; the panel's scroll logic may take this over.
    void setKeepsEndInView(bool keep) { m_keepsEndInView = keep; }

    // ---- What the list shows ----------------------------------------------------
    int rowCount() const { return int(m_rows.size()); }
    // The row key at `index`: the message id inside the transcript,
    // "message-index-<i>" below the message count, else the live row's key.
    QString rowKeyAt(int index) const;
    // Keys of the rows that have widgets, top to bottom.
    QStringList builtRowKeys() const;
    // The widget of the row, when it has one.
    QWidget *rowWidget(const QString &rowKey) const;
    // The row's top in content pixels (0 at the list's start).
    std::optional<int> rowTop(const QString &rowKey) const;
    int cacheExtent() const;
    double contentHeight() const { return m_contentHeight; }
    bool isHoverLocked() const { return m_hoverLocked; }
    OrvaneScrollPosition *scrollPosition() const;
    // The height cache of the chat, when the list made one; chat ids oldest first.
    AiChatListExtentCache *extentCacheForChat(const QString &chatId) const;
    QStringList extentCacheChatIds() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    enum class RowKind { Message, Hidden, Missing, Streaming };
    struct Row {
        QString key;
        RowKind kind = RowKind::Missing;
        MessageModel message;
        // The chat's summary (trimmed) follows this row.
        QString summaryAfter;
    };
    // What a rebuild depends on; anything else leaves the rows alone.
    struct Inputs {
        QString chatId;
        qint64 transcriptRevision = 0;
        qsizetype transcriptLength = 0;
        QString lastMessageId;
        QString summary;
        QString summaryThroughMessageId;
        bool restoring = false;
        std::optional<QString> restoringChatId;
        bool hydrating = false;
        bool busy = false;
        bool finishing = false;
        int messageCount = 0;
        friend bool operator==(const Inputs &, const Inputs &) = default;
    };
    struct BuiltRow {
        AiChatListExtentReporter *reporter = nullptr;
        Row row;
        QWidget *view = nullptr;
        AiChatListSummarizeRow *summary = nullptr;
        int index = 0;
    };

    Inputs currentInputs() const;
    void onControllerChanged();
    void rebuild();
    AiChatListExtentCache *cacheForChat(const QString &chatId);
    std::vector<Row> computeRows(const Inputs &inputs, bool liveRow) const;
    std::optional<int> indexForKey(const QString &key) const;
    BuiltRow buildRow(int index);
    // The height a built row takes at `width`.
    int builtRowHeight(const BuiltRow &built, int width) const;
    void dropRow(const QString &key);
    void scheduleLayout();
    void scheduleCatchUp();
    void layoutRows();
    void layoutPass();
    // The stored heights of the rows, by index, and their average: read from
    // the cache once per change of the rows or the cache, not in every pass.
    void refreshStoredHeights();

    void _syncScrollbarMetrics();
    void _setHoverLocked(bool locked);
    void _lockHoverForScroll();
    void _scheduleHoverUnlock();
    // True when the wheel step counts for the panel's scroll logic.
    void onWheel(const QWheelEvent *event);
    void connectPosition();
    bool isProgrammaticScroll() const;

    ControllerAiAssistant &m_assistant;
    OrvaneSmoothScrollController *m_scrollController;
    AiChatMessageListCallbacks m_callbacks;
    int m_messageCount = 0;
    bool m_keepsEndInView = true;

    OrvaneScrollable *m_scrollable = nullptr;
    SafeScrollbar *m_safeScrollbar = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_hoverShield = nullptr;

    std::optional<Inputs> m_inputs;
    std::vector<Row> m_rows;
    QHash<QString, int> m_indexByMessageId;
    bool m_liveRow = false;
    bool m_hydrating = false;
    QString m_fingerprint;
    AiChatListExtentCache *m_cache = nullptr;
    // Oldest first; the first made is the first dropped.
    std::vector<std::pair<QString, std::unique_ptr<AiChatListExtentCache>>> m_extentCaches;
    QHash<QString, BuiltRow> m_built;
    std::vector<int> m_tops;
    double m_contentHeight = 0;
    // A row without a stored height holds NaN.
    std::vector<double> m_storedHeights;
    double m_storedAverage = 0;
    bool m_storedHeightsValid = false;
    const AiChatListExtentCache *m_storedHeightsCache = nullptr;
    quint64 m_storedHeightsRevision = 0;

    bool m_layoutScheduled = false;
    bool m_inLayout = false;
    bool m_layoutAgain = false;
    // Off-screen rows still to build; the catch-up builds them a few a frame.
    bool m_catchUpScheduled = false;
    int m_offscreenBuildsLeft = 0;
    bool m_scrollbarSyncScheduled = false;
    bool m_hoverLocked = false;
    TimerHandle m_hoverUnlockTimer;
    std::optional<double> m_lastDragPixels;
};

} // namespace orvane
