#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace orvane {

// The account menu of the IDE settings dialog's "Account" section: who is
// signed in, and edit profile, the two documents, delete account and log
// out, each shown by the account state.
class AccountSettingsPanelWidget : public QWidget {
    Q_OBJECT
public:
    // Opens an address outside the program; false when it cannot.
    using UrlOpener = std::function<bool(const QUrl &)>;
    static void setUrlOpenerForTest(UrlOpener opener);

    explicit AccountSettingsPanelWidget(QWidget *parent = nullptr);

    // The labels of the rows shown, in order.
    QStringList rowLabels() const;
    bool showsHeader() const { return m_header != nullptr; }
    // Runs the action of the row with that label; false when none is shown.
    bool activateRow(const QString &label);

    static QString _initialsFromName(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    void _openEditProfile();
    void _openUrl(const QString &address);
    void _deleteAccount();

    QVBoxLayout *m_layout;
    QWidget *m_header = nullptr;
    QList<QWidget *> m_rows;
};

} // namespace orvane
