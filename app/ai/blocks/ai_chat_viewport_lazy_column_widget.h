#pragma once

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

class QAbstractScrollArea;

namespace orvane {

class AiChatLazyExtentProbe;
class OrvaneScrollPosition;

// A column of rows inside the transcript's scroll area that builds only the
// rows near the visible part of it. A row that is not built is an empty box
// of its last measured height, or of its estimate, so the column keeps its
// height when rows are built or dropped. While the user scrolls the built
// rows stay as they are; they catch up when the scroll rests.
//
// The column is updated in place: a row whose key at its index is unchanged
// keeps its view and is handed to `refresher`; only a row with another key
// is made again.
class AiChatViewportLazyColumnWidget : public QWidget {
    Q_OBJECT
public:
    // Rows beyond the viewport (in the overscan) built per frame: rows in
    // view are built at once, the others over the next frames, so a reply
    // whose rows all change does not build them all in one frame.
    static constexpr int kOffscreenBuildsPerFrame = 1;
    // Rows in view built per frame. A full parse of a long reply hands the
    // live row dozens of new rows at once, many of them heavy (diagrams); the
    // rest stand as boxes of their last height and are built on the frames
    // after, so no frame builds them all.
    static constexpr int kInViewBuildsPerFrame = 2;
    // Time one pass spends building rows before it leaves the rest for the
    // next frame: a row holding a command card or a diagram takes several
    // milliseconds, and the counts alone let one frame build three of them.
    static constexpr qint64 kBuildBudgetMs = 4;

    struct Settings {
        double spacing = 0;
        // Pixels beyond each edge of the viewport whose rows are built.
        double overscan = 960;
        // Height of a row with neither a measurement nor a positive estimate.
        double fallbackExtent = 96;
        int bootHead = 3;
        int bootTail = 8;
    };
    using ItemRezerer = std::function<QWidget *(QWidget *parent, int index)>;
    // Brings a kept view up to date with row `index`; false asks for a new view.
    using ItemRefresher = std::function<bool(QWidget *view, int index)>;
    using ExtentEstimate = std::function<double(int index)>;
    using ItemKey = std::function<QString(int index)>;

    explicit AiChatViewportLazyColumnWidget(const Settings &settings, QWidget *parent = nullptr);
    ~AiChatViewportLazyColumnWidget() override;

    void setItems(int itemCount, ItemKey key, ItemRezerer rezerer, ItemRefresher refresher, ExtentEstimate estimate);

    int itemCount() const { return m_itemCount; }
    const Settings &settings() const { return m_settings; }
    const std::set<int> &mountedIndices() const { return _mountedIndices; }
    bool isResolved() const { return _resolved; }
    // The view built for row `index`, or none.
    QWidget *viewAt(int index) const;
    // The measured height of row `index`, or none.
    std::optional<double> rowExtent(int index) const;
    // Where row `index` starts by the heights the column plans with.
    double slotTop(int index) const;

    // A built row reports its laid-out height.
    void _onChildExtent(int index, double height);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    class BuildBudget;
    struct Built {
        QString key;
        AiChatLazyExtentProbe *probe = nullptr;
    };
    struct Resolution {
        std::set<int> indices;
        // The set came from the viewport's window.
        bool fromWindow = false;
    };

    // The part of the column the viewport shows, in the column's own
    // coordinates; none when the column stands in no scroll area it can read.
    struct Span {
        double top = 0;
        double bottom = 0;
    };
    std::optional<Span> _viewportSpan() const;
    bool _inSpan(int index, const std::optional<Span> &span, const std::vector<double> &tops) const;
    void _scheduleCatchUp();
    std::vector<double> slotTops() const;
    double _slotHeight(int index) const;
    double _fallbackFor(int index) const;
    Resolution _resolveMounted();
    void _scheduleSync();
    void _syncMounted();
    void _attachPosition();
    void _applyMounted(const std::set<int> &indices);
    void _build(int index);
    void _layoutRows();
    void _changed();
    int rowHeight(int index, int width) const;
    int plannedHeight(int width) const;

    Settings m_settings;
    int m_itemCount = 0;
    ItemKey m_key;
    ItemRezerer m_rezerer;
    ItemRefresher m_refresher;
    ExtentEstimate m_estimate;

    QPointer<OrvaneScrollPosition> _attachedPosition;
    QPointer<QAbstractScrollArea> m_area;
    QMetaObject::Connection m_offsetConnection;
    QMetaObject::Connection m_scrollingConnection;
    QList<std::optional<double>> _rowExtents;
    std::set<int> _mountedIndices;
    // Rows the column means to build that wait for a later frame: a scroll
    // in progress, which keeps the built rows as they are, still builds them
    // when they stand in its window.
    std::set<int> m_heldBack;
    std::map<int, Built> m_built;
    bool _resolved = false;
    bool _syncScheduled = false;
    bool _synced = false;
    bool _scrollSettled = false;
    bool m_catchUpScheduled = false;

    // Heights for the last widths asked: layouts ask at more than one.
    struct PlannedHeight {
        int width = -1;
        int height = 0;
    };
    mutable std::array<PlannedHeight, 3> m_planned;
    mutable size_t m_nextPlanned = 0;
};

} // namespace orvane
