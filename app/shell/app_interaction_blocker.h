#pragma once

#include <QPointer>
#include <QWidget>

namespace orvane {

// A layer of the root view between the window's close gate and the update
// gate. It shows its child unchanged, filling the layer, and lets every input
// event and keyboard focus through to it: it holds the layer's place in the
// root view's order without blocking anything.
class AppInteractionBlocker : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `child`.
    explicit AppInteractionBlocker(QWidget *child, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }

private:
    QPointer<QWidget> m_child;
};

} // namespace orvane
