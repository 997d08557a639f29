#pragma once

#include <QObject>

namespace orvane {

// Base of every long-lived controller: views connect to changed() and redraw.
class ChangeNotifier : public QObject {
    Q_OBJECT
public:
    explicit ChangeNotifier(QObject *parent = nullptr) : QObject(parent) {}

    void notifyListeners() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();
};

} // namespace orvane
