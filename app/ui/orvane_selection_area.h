#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <utility>

class QLabel;
class QMenu;

namespace orvane {

class OrvaneRichTextView;
class SelectionAreaLabelText;

// Makes the ordinary texts (labels and rich text views) of a subtree
// selectable with the mouse as one selection, switched on one frame after
// the area is created: a drag runs from one paragraph into the next, Ctrl+A
// selects every paragraph inside, Ctrl+C and the copy menu copy the selected
// parts joined in reading order. One selection at a time: a new press starts
// over, and the selection goes when the area loses the keyboard to another
// control. A press and release on a link without a drag activates the link
// (the label's or the view's linkActivated); a drag from a link selects.
class OrvaneSelectionArea : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneSelectionArea(QWidget *child, bool enabled = true, QWidget *parent = nullptr);
    ~OrvaneSelectionArea() override;

    bool isReady() const { return m_ready; }
    bool isSelectable() const { return m_enabled && m_ready; }

    // The shown, non-empty labels and rich text views of the subtree in
    // reading order (top to bottom, side by side in layout order).
    QList<QWidget *> paragraphs() const;
    bool hasSelection() const;
    // The selected part of each paragraph, in reading order; paragraphs on
    // different rows are joined by a line feed, paragraphs side by side by
    // a space.
    QString selectedText() const;
    void selectAll();
    void clearSelection();
    // Puts the selected text on the clipboard; nothing when none.
    void copy() const;
    // The copy menu: "Copy" (enabled with a selection) and "Select all".
    QMenu *createContextMenu(QWidget *parent = nullptr);

Q_SIGNALS:
    void selectionChanged();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct Position {
        QPointer<QWidget> paragraph;
        int offset = 0;
    };
    struct Range {
        int first = -1, firstOffset = 0; // paragraph index and offset
        int last = -1, lastOffset = 0;
    };

    void apply();
    void scheduleApply();
    void watch(QWidget *widget);
    void configure(QWidget *paragraph, bool selectable);
    QList<QWidget *> candidates() const;
    const SelectionAreaLabelText &textOf(const QLabel *label) const;
    // What the area needs of a paragraph, whichever kind it is.
    int lengthOf(const QWidget *paragraph) const;
    int offsetIn(const QWidget *paragraph, const QPoint &localPos) const;
    QString textIn(const QWidget *paragraph, int from, int to) const;
    std::pair<int, int> wordIn(const QWidget *paragraph, int offset) const;
    void paintSelection(QWidget *paragraph, int from, int to) const;
    QString linkIn(const QWidget *paragraph, const QPoint &localPos) const;
    void activateLink(QWidget *paragraph, const QString &target);
    Position positionAt(const QPoint &areaPos, const QList<QWidget *> &order) const;
    Range orderedRange(const QList<QWidget *> &order) const;
    void press(const QPoint &areaPos, Qt::KeyboardModifiers modifiers);
    void dragTo(const QPoint &areaPos);
    void selectWordAt(const QPoint &areaPos);
    void showMenu(const QPoint &globalPos);
    void pushSelection();
    QRect rectOf(const QWidget *paragraph) const;

    QWidget *m_child;
    bool m_enabled;
    bool m_ready = false;
    bool m_applyQueued = false;
    bool m_dragging = false;
    bool m_hasSelection = false;
    Position m_anchor;
    Position m_focus;
    // The link under the press that may become a click, and where it was.
    QString m_pressedLink;
    QPoint m_pressedAt;
    QList<QPointer<QWidget>> m_painted;
    mutable QHash<const QLabel *, std::shared_ptr<SelectionAreaLabelText>> m_texts;
};

} // namespace orvane
