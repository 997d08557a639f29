#pragma once

#include <QWidget>

class QLabel;

namespace orvane {

class OrvaneShimmerText;
class SignInButtonWidget;

// "/SignInView": the brand on the left, the sign-in card on the right. It
// has no state of its own and follows the account controller's isSigningIn.
class SignInView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kGoogleLabel = QStringLiteral("Continue with Google");
    static inline const QString kAppleLabel = QStringLiteral("Continue with Apple");

    explicit SignInView(QWidget *parent = nullptr);

    SignInButtonWidget *googleButton() const { return m_google; }
    SignInButtonWidget *appleButton() const { return m_apple; }
    bool buttonsShown() const;
    bool subtitleShimmers() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render();

    QWidget *m_leftColumn;
    QLabel *m_brandFirst;
    QLabel *m_brandSecond;
    QLabel *m_tagline;
    QWidget *m_card;
    QLabel *m_welcome;
    QLabel *m_subtitle;
    OrvaneShimmerText *m_subtitleShimmer;
    QWidget *m_buttons;
    SignInButtonWidget *m_google = nullptr;
    SignInButtonWidget *m_apple = nullptr;
    QWidget *m_gapBrand;
    QWidget *m_gapTagline;
    QWidget *m_gapSubtitle;
    QWidget *m_gapButtons;
    QWidget *m_gapBetweenButtons;
};

} // namespace orvane
