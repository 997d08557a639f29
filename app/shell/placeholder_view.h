#pragma once

#include <QWidget>

namespace orvane {

// Stands in for a screen whose area is not built yet, so that every route of
// the table leads somewhere visible and navigation can be exercised end to end.
class PlaceholderView : public QWidget {
    Q_OBJECT
public:
    PlaceholderView(const QString &routeName, const QString &title, QWidget *parent = nullptr);

    QString routeName() const { return m_routeName; }
    QString title() const { return m_title; }

private:
    QString m_routeName;
    QString m_title;
};

} // namespace orvane
