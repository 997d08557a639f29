#pragma once

#include <QWidget>

class QLabel;

namespace orvane {

class SignInButtonWidget;

// "/MultiAccountView": shown after the single-session rule signed this copy
// out because the account became active on another device.
class MultiAccountView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Multi-Account Detected");
    static inline const QString kBody =
        QStringLiteral("You have been signed out because your account is active on another device.");

    explicit MultiAccountView(QWidget *parent = nullptr);
    SignInButtonWidget *tryAgainButton() const { return m_tryAgain; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_badge;
    QLabel *m_title;
    QLabel *m_body;
    SignInButtonWidget *m_tryAgain;
    QWidget *m_gapBadge;
    QWidget *m_gapTitle;
    QWidget *m_gapBody;
};

} // namespace orvane
