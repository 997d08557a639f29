#pragma once

#include <QString>
#include <QWidget>

namespace orvane {

// A centred empty-state panel: an icon in a rounded square, a title and a
// message.
class UserAdminEmptyStateWidget : public QWidget {
    Q_OBJECT
public:
    UserAdminEmptyStateWidget(const QString &icon, const QString &title, const QString &message,
                              QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    const QString &message() const { return m_message; }

private:
    QString m_title;
    QString m_message;
};

} // namespace orvane
