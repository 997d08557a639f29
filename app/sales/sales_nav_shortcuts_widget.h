#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace orvane {

struct SalesNavShortcutItem {
    QString title;
    QString subtitle;
    QString icon;
    std::function<void()> action;
};

// The ways from the Earnings page to the other sales pages; nothing at all
// without items.
class SalesNavShortcutsWidget : public QWidget {
    Q_OBJECT
public:
    explicit SalesNavShortcutsWidget(const QList<SalesNavShortcutItem> &items, QWidget *parent = nullptr);
};

} // namespace orvane
