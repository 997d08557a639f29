/*
 * Declares the banned screen as a QWidget whose parts are built once in the constructor and given
 * their fonts on resize.
 */
#pragma once

#include <QWidget>

class QLabel;

namespace orvane {

class OrvaneButton;

// "/AccountBannedView": a banned user can only sign out; back is refused.
class AccountBannedView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Account banned");
    static inline const QString kBody = QStringLiteral(
        "This account cannot use Orvane Vivodur. Sign out and contact support if you think this is a mistake.");

    explicit AccountBannedView(QWidget *parent = nullptr);
    OrvaneButton *signOutButton() const { return m_signOut; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Children in the Qt object tree, deleted with the view. The constructor sets them before a
    // resize event can arrive, so resizeEvent() needs no null check.
    QLabel *m_title;
    QLabel *m_body;
    OrvaneButton *m_signOut;
};

} // namespace orvane
