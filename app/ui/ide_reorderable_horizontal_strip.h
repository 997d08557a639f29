#pragma once

#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QScrollArea;

namespace orvane {

class OrvaneScrollController;
class OrvaneScrollEdgeFade;

// A horizontally scrolling strip of items (chat tabs, open-file tabs) that
// the user reorders by dragging: the drag starts on the first move after a
// press on an item, with no handle and no long press. onReorder gets the
// item's old index and the insertion index counted before the item was
// taken out (dropping after the last item reports itemCount); a drop at the
// old place reports nothing.
class IdeReorderableHorizontalStrip : public QWidget {
    Q_OBJECT
public:
    using KeyForIndex = std::function<QVariant(int index)>;
    using ItemBuilder = std::function<QWidget *(QWidget *context, int index)>;
    using OnReorder = std::function<void(int oldIndex, int newIndex)>;

    IdeReorderableHorizontalStrip(int itemCount, KeyForIndex keyForIndex, ItemBuilder itemBuilder, OnReorder onReorder,
                                  OrvaneScrollController *scrollController, double spacing = 4.0,
                                  std::optional<double> borderRadius = std::nullopt, QWidget *parent = nullptr);
    ~IdeReorderableHorizontalStrip() override;

    // Builds every item again (the owner's list changed).
    void setItemCount(int itemCount);
    int itemCount() const { return m_itemCount; }
    QWidget *itemWidget(int index) const;
    QVariant keyAt(int index) const;
    // The padding after the item at `index` (0 for the last).
    int trailingSpacingAt(int index) const;
    bool isDragging() const { return m_dragIndex >= 0; }
    OrvaneScrollEdgeFade *edgeFade() const { return m_fade; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    int itemIndexFor(const QWidget *widget) const;
    void startDrag(const QPoint &globalPos);
    void moveDrag(const QPoint &globalPos);
    void finishDrag(const QPoint &globalPos, bool dropped);
    int finalIndexFor(const QPoint &globalPos) const;
    void applyClip();

    int m_itemCount;
    KeyForIndex m_keyForIndex;
    ItemBuilder m_itemBuilder;
    OnReorder m_onReorder;
    QPointer<OrvaneScrollController> m_controller;
    int m_spacing;
    double m_radius;

    QScrollArea *m_area;
    QWidget *m_row;
    QHBoxLayout *m_rowLayout;
    OrvaneScrollEdgeFade *m_fade;
    QList<QWidget *> m_slots;
    QList<QVariant> m_keys;

    std::optional<QPoint> m_lastPressGlobal;
    quint64 m_lastPressTime = 0;
    int m_pressIndex = -1;
    QPoint m_pressGlobal;
    int m_dragIndex = -1;
    QPoint m_dragGrabOffset;
    QList<double> m_centres;
    QLabel *m_floating = nullptr;
};

} // namespace orvane
