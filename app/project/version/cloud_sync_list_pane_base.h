#pragma once

#include "app/ui/orvane_animation_controller.h"

#include <QList>
#include <QScrollArea>

namespace orvane {

// The scrolling column of rows shared by the version list and the file list:
// rows 2 px apart, a tap anywhere gives the list the keyboard focus, focus
// requests run after the frame, and the selected row is kept in view.
class CloudSyncListPaneBase : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int viewMargin = 6;

    explicit CloudSyncListPaneBase(QWidget *parent = nullptr);

    const QList<QWidget *> &rows() const { return m_rows; }

protected:
    // Replaces the rows; an empty list shows `placeholder` (may be null).
    void setRows(const QList<QWidget *> &rows, QWidget *placeholder = nullptr);
    // Places the rows, applies the focus rules and keeps a newly selected
    // row (index, or -1 for none) in view.
    void placeRows(const QList<QWidget *> &rows, bool autofocus, int focusRequest, int selectedIndex,
                   bool selectionChanged);
    // Focus rules: on creation with autofocus, on every new focus request,
    // when autofocus turns on with rows, and when rows appear with autofocus.
    void applyFocusRules(bool autofocus, int focusRequest, int count);
    // After the frame, when the row is not already in view, scrolls it to 30 %
    // from the top over 120 ms, easing out.
    void scrollRowIntoViewLater(int index);
    bool isRowInView(int index) const;
    void mousePressEvent(QMouseEvent *event) override;
    // Key-down and repeats only, and only with items: up and down move the
    // selection, left and right go to `sideKey`; the rest is left alone.
    void keyPressEvent(QKeyEvent *event) override;
    virtual int itemCount() const = 0;
    virtual void moveSelection(int step) = 0;
    // True when the key was used.
    virtual bool sideKey(int key) = 0;

private:
    void requestFocusLater();

    QWidget *m_content;
    QList<QWidget *> m_rows;
    QWidget *m_placeholder = nullptr;
    bool m_focusRulesApplied = false;
    bool m_lastAutofocus = false;
    int m_lastFocusRequest = 0;
    int m_lastCount = 0;
    OrvaneAnimationController m_scrollAnimation{this, 120};
    int m_scrollFrom = 0;
    int m_scrollTo = 0;
};

} // namespace orvane
