#pragma once

#include "app/account/complete_profile_args.h"
#include "app/core/clock.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QStackedLayout;

namespace orvane {

class CountryDialCodePicker;
class EmailCodeInput;
class OrvaneButton;

enum class CompleteProfileStep { profile, company, email, phone, referral };

// "/CompleteProfileView": the profile wizard. Personal info, company, e-mail
// verification, mobile number and an optional referral code, each saved
// through the profile setup service. With CompleteProfileArgs it edits an
// existing profile and closes when done; without, it is the first-run gate
// that leads to the dashboard.
class CompleteProfileView : public QWidget {
    Q_OBJECT
public:
    static constexpr int resendSeconds = 45;

    explicit CompleteProfileView(std::optional<CompleteProfileArgs> args = std::nullopt, QWidget *parent = nullptr);
    ~CompleteProfileView() override;

    bool isEditMode() const { return m_args.has_value(); }
    CompleteProfileStep step() const { return m_step; }
    bool showsReferralStep() const;
    QString selectedIsoCode() const { return m_isoCode; }
    int resendCountdown() const { return m_countdown; }
    bool isBusy() const { return m_busy; }
    QString infoLine() const { return m_info.value_or(QString()); }
    QString lastMessage() const { return m_lastMessage; }
    QStringList stepLabels() const;

    QLineEdit *fullNameField() const { return m_fullName; }
    QLineEdit *cityField() const { return m_city; }
    QLineEdit *companyField() const { return m_company; }
    QLineEdit *roleField() const { return m_role; }
    QLineEdit *emailField() const { return m_email; }
    QLineEdit *phoneField() const { return m_phone; }
    QLineEdit *referralField() const { return m_referral; }
    CountryDialCodePicker *countryPicker() const { return m_countryPicker; }
    CountryDialCodePicker *dialCodePicker() const { return m_dialPicker; }
    EmailCodeInput *codeInput() const { return m_codeInput; }
    OrvaneButton *primaryButton() const;
    OrvaneButton *backButton() const;
    OrvaneButton *sendCodeButton() const { return m_sendCode; }
    QLabel *phoneErrorLabel() const { return m_phoneError; }

    // Fills the fields from the signed-in user (run after the first frame).
    void seed();
    void setSelectedIsoCode(const QString &isoCode);

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct StepPage;
    QWidget *buildPage(CompleteProfileStep step);
    // Tab order as the pages show their fields; Enter in a page's last field presses its primary button.
    void wireKeyboard();
    // After a step change the keyboard continues in the new page's first field.
    void focusStepStart();
    void focusFirstFieldOfStep();
    void render();
    void runStep(std::function<QCoro::Task<void>()> action);
    QCoro::Task<void> _runStep(std::function<QCoro::Task<void>()> action);
    void onPrimary();
    void onBack();
    void sendCode();
    void verifyCode(const QString &code);
    QCoro::Task<void> applyReferralCode(QString text);
    void leave();
    void showMessage(const QString &message);
    void startCountdown();

    std::optional<CompleteProfileArgs> m_args;
    QString m_isoCode = QStringLiteral("US");
    CompleteProfileStep m_step = CompleteProfileStep::profile;
    bool m_codeSent = false;
    bool m_busy = false;
    std::optional<QString> m_info;
    int m_countdown = 0;
    TimerHandle m_countdownTimer;
    QString m_lastMessage;

    QWidget *m_railHost;
    QLabel *m_rail;
    QStackedLayout *m_pages;
    QList<OrvaneButton *> m_primary;
    QList<OrvaneButton *> m_back;
    QList<QLabel *> m_titles;
    QLabel *m_emailPanelSubtitle = nullptr;
    QLabel *m_emailSubtitle = nullptr;
    QLineEdit *m_fullName;
    QLineEdit *m_city;
    QLineEdit *m_company;
    QLineEdit *m_role;
    QLineEdit *m_email;
    QLineEdit *m_phone;
    QLineEdit *m_referral;
    QLabel *m_verifiedMark = nullptr;
    QLabel *m_codeLabel = nullptr;
    CountryDialCodePicker *m_countryPicker;
    CountryDialCodePicker *m_dialPicker;
    EmailCodeInput *m_codeInput;
    OrvaneButton *m_sendCode;
    QLabel *m_emailInfo = nullptr;
    QLabel *m_phoneError = nullptr;
    QLabel *m_phoneHint = nullptr;
    QLabel *m_phoneInfo = nullptr;
};

} // namespace orvane
