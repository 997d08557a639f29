#pragma once

#include <QObject>

namespace orvane {

// The selection mark of one file row while it is on screen; a change touches
// that row alone.
class ExplorerFileRowState : public QObject {
    Q_OBJECT
public:
    explicit ExplorerFileRowState(QObject *parent = nullptr) : QObject(parent) {}

    bool selected() const { return m_selected; }
    void applySelected(bool selected);

signals:
    void selectedChanged(bool selected);

private:
    bool m_selected = false;
};

} // namespace orvane
