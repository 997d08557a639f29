#pragma once

#include <QWidget>

#include <functional>

namespace orvane {

// Wraps one built row of a lazy column and tells the column how tall the
// row turned out: after the frame in which it was first laid out and after
// every frame in which it was resized or remade. The row is drawn unchanged.
class AiChatLazyExtentProbe : public QWidget {
    Q_OBJECT
public:
    using OnExtent = std::function<void(int index, double height)>;

    AiChatLazyExtentProbe(int index, OnExtent onExtent, QWidget *row, QWidget *parent = nullptr);

    int index() const { return m_index; }
    QWidget *row() const { return m_row; }
    // Puts another view in the row's place (the old one is deleted).
    void replaceRow(QWidget *row);
    // Measures again after the current frame.
    void scheduleReport();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void report();

    int m_index;
    OnExtent m_onExtent;
    QWidget *m_row = nullptr;
    bool m_reportQueued = false;
};

} // namespace orvane
