#pragma once

#include "app/account/phone_number_validation_helper.h"
#include "app/account/user_model.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

class QWidget;

namespace orvane {

// An expected failure of a profile step: its message is one finished
// sentence for the user.
class AccountProfileSetupException : public std::exception {
public:
    explicit AccountProfileSetupException(QString message) : m_message(std::move(message)) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return "AccountProfileSetupException"; }

private:
    QString m_message;
};

// Profile completeness, home routing, the wizard's saves and the e-mail
// address verification, all on the account controller's one record.
class AccountProfileSetupHelper {
public:
    static bool isProfileComplete(const UserModel &user);
    static bool isPersonalStepComplete(const UserModel &user);
    static bool isCompanyStepComplete(const UserModel &user);
    static bool isEmailStepComplete(const UserModel &user);
    static bool hasPhoneNumber(const UserModel &user);
    static bool isMissingPhone(const UserModel &user) { return !hasPhoneNumber(user); }
    static bool isApplePrivateRelayUser(const UserModel &user);
    // False for none, an anonymous sign-in and the provider "guest"; otherwise
    // true unless the profile is complete and marked complete.
    static bool needsProfileSetup(const std::optional<UserModel> &user);

    // Banned users to "/AccountBannedView", incomplete profiles to
    // "/CompleteProfileView", everyone else to "/DashboardView"; the given
    // context, else the navigator's, else nothing.
    static void routeSignedInHome(QWidget *context);

    static QCoro::Task<void> syncUserModelFromAuth();
    static QCoro::Task<void> refreshAuthUser();
    static QCoro::Task<void> savePersonalDetails(QString city, QString countryName, QString fullName);
    static QCoro::Task<void> saveCompanyDetails(QString company, QString role);
    static QCoro::Task<void> savePhoneNumber(QString dialCode, QString countryName, QString isoCode, QString number);
    static QCoro::Task<void> sendEmailVerificationCode(QString email);
    static QCoro::Task<bool> verifyEmailCode(QString code, QString email);
    static QCoro::Task<void> finalizeProfile();
    static SplitPhoneNumber splitPhoneNumber(const std::optional<QString> &stored)
    {
        return splitStoredPhoneNumber(stored);
    }

    static bool _isValidEmail(const QString &email);
    static std::optional<QString> _trimOrNull(const QString &text);

private:
    static QCoro::Task<void> _persistUserModel();
};

} // namespace orvane
