/*
 * Decides where a signed-in user lands and carries out the saves of the profile steps on the
 * account controller's single user record. The save methods check the sign-in, validate the input,
 * change the record in memory and end in profileSaveAndNotify(). Expected failures leave as
 * AccountProfileSetupException with a sentence to show. The record can go away while a coroutine
 * is suspended, so it is fetched again after a co_await before it is changed. finalizeProfile()
 * closes the sequence: it refreshes from the auth client, checks the whole profile and marks it
 * complete.
 */
#include "app/account/account_profile_setup_helper.h"

#include "app/account/controller_account.h"
#include "app/account/email_sender_helper.h"
#include "app/core/app_container.h"
#include "app/core/log.h"
#include "app/platform/auth_client.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/get_secure_storage_helper.h"
#include "app/platform/navigation_service.h"
#include "app/platform/navigator.h"
#include "app/platform/network_time_helper.h"

#include <QRegularExpression>

namespace orvane {

namespace {

const QString kNotSignedIn = QStringLiteral("You are not signed in.");

bool isFilledText(const std::optional<QString> &text) { return text && !text->trimmed().isEmpty(); }

ControllerAccount &profileAccount() { return appContainer().read<ControllerAccount>(); }

// The signed-in record with its identity, or the "not signed in" failure.
UserModel &requireProfileUser()
{
    auto &account = profileAccount();
    if (!account.user() || !account.user()->userProvider)
        throw AccountProfileSetupException(kNotSignedIn);
    // Do not keep this reference across a co_await: a sign-out meanwhile could leave it pointing
    // at a record that is gone.
    return *account.mutableUser();
}

} // namespace

std::optional<QString> AccountProfileSetupHelper::_trimOrNull(const QString &text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

bool AccountProfileSetupHelper::_isValidEmail(const QString &email)
{
    // Demands exactly one @, no white space and a dot inside the domain: the domain "b.co" passes,
    // a plain "b" does not. Unlike $, \z does not let a trailing line break through.
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+\\z"));
    return pattern.match(email).hasMatch();
}

bool AccountProfileSetupHelper::isPersonalStepComplete(const UserModel &user)
{
    // The city is optional: savePersonalDetails() stores a blank one as none.
    return user.userProvider && !user.userProvider->displayName.trimmed().isEmpty() && isFilledText(user.country);
}

bool AccountProfileSetupHelper::isCompanyStepComplete(const UserModel &user) { return isFilledText(user.companyName); }

bool AccountProfileSetupHelper::isEmailStepComplete(const UserModel &user)
{
    return user.userProvider && UserProvider::isUsableContactEmail(user.userProvider->email) &&
           user.userProvider->emailVerified;
}

bool AccountProfileSetupHelper::hasPhoneNumber(const UserModel &user)
{
    return user.userProvider && isFilledText(user.userProvider->phoneNumber);
}

bool AccountProfileSetupHelper::isProfileComplete(const UserModel &user)
{
    // Judges the fields alone and ignores the stored complete flag; city and job title do not
    // count.
    return user.userProvider && !user.userProvider->displayName.trimmed().isEmpty() && isEmailStepComplete(user) &&
           hasPhoneNumber(user) && isFilledText(user.companyName) && isFilledText(user.country);
}

bool AccountProfileSetupHelper::isApplePrivateRelayUser(const UserModel &user)
{
    if (user.provider != QLatin1String("apple"))
        return false;
    // The auth account is asked first because verifyEmailCode() may already have replaced the
    // record's address, which would hide a relay sign-in.
    const auto authUser = AuthClient::instance().currentUser();
    if (authUser && UserProvider::isApplePrivateRelayEmail(authUser->email.trimmed().toLower()))
        return true;
    return user.userProvider && UserProvider::isApplePrivateRelayEmail(user.userProvider->email);
}

bool AccountProfileSetupHelper::needsProfileSetup(const std::optional<UserModel> &user)
{
    if (!user)
        return false;
    if (user->userProvider && user->userProvider->isAnonymous)
        return false;
    if (user->provider == QLatin1String("guest"))
        return false;
    // Filled fields are not enough: until finalizeProfile() or syncUserModelFromAuth() has set the
    // flag, the user is still sent to the setup.
    if (isProfileComplete(*user))
        return !user->complete;
    return true;
}

void AccountProfileSetupHelper::routeSignedInHome(QWidget *context)
{
    QWidget *target = Navigator::isMounted(context) ? context : NavigationService::currentContext();
    if (!Navigator::isMounted(target))
        return;
    auto &navigation = appContainer().read<ControllerNavigator>();
    const auto &user = profileAccount().user();
    // The ban is tested before the profile, so a banned user with missing fields does not reach
    // the setup. With no user at all both tests fail and the dashboard is opened.
    if (user && user->isBanned) {
        navigation.goToAccountBannedView(target);
        return;
    }
    if (needsProfileSetup(user)) {
        navigation.goToCompleteProfileView(target);
        return;
    }
    navigation.goToDashboardView(target);
}

// Writes the record as it stands, without the new timestamp and the notification of
// profileSaveAndNotify().
QCoro::Task<void> AccountProfileSetupHelper::_persistUserModel()
{
    co_await profileAccount().persistUserDocument();
}

// Every save ends the same way: stamp, persist, notify.
static QCoro::Task<void> profileSaveAndNotify()
{
    const QDateTime now = co_await NetworkTimeHelper::instance().nowUtc();
    auto &account = profileAccount();
    // The user may have signed out while the network time was fetched; then there is nothing left
    // to save, and the caller sees no error.
    if (!account.user())
        co_return;
    // Stamped before the write so that the persisted record carries the time; listeners are told
    // once the write has returned without an error.
    account.mutableUser()->updatedAt = now;
    co_await account.persistUserDocument();
    account.notifyListeners();
}

QCoro::Task<void> AccountProfileSetupHelper::syncUserModelFromAuth()
{
    auto &account = profileAccount();
    const auto authUser = AuthClient::instance().currentUser();
    if (!account.user() || !account.user()->userProvider || !authUser)
        co_return;
    UserModel &user = *account.mutableUser();
    const QString displayName = authUser->displayName.trimmed();
    // An auth account without a name must not wipe the name already in the record.
    if (!displayName.isEmpty())
        user.userProvider->displayName = displayName;
    // Works in both directions: a full profile gets the flag here, and one that lacks a required
    // field loses it.
    user.complete = isProfileComplete(user);
    co_await profileSaveAndNotify();
}

QCoro::Task<void> AccountProfileSetupHelper::refreshAuthUser()
{
    if (AuthClient::instance().currentUser())
        co_await AuthClient::instance().reload();
}

QCoro::Task<void> AccountProfileSetupHelper::savePersonalDetails(QString city, QString countryName, QString fullName)
{
    // Called for its check alone, so that a missing user fails before the auth account is touched.
    requireProfileUser();
    const auto authUser = AuthClient::instance().currentUser();
    if (!authUser)
        throw AccountProfileSetupException(kNotSignedIn);
    const QString name = fullName.trimmed();
    const QString country = countryName.trimmed();
    if (name.isEmpty() || country.isEmpty())
        throw AccountProfileSetupException(QStringLiteral("Name and country are required."));
    // The auth name changes first: if that call throws, the record stays as it was. An unchanged
    // name saves the request.
    if (name != authUser->displayName)
        co_await AuthClient::instance().updateDisplayName(name);
    UserModel &user = requireProfileUser();
    user.country = country;
    user.city = _trimOrNull(city);
    user.userProvider->displayName = name;
    co_await profileSaveAndNotify();
}

QCoro::Task<void> AccountProfileSetupHelper::saveCompanyDetails(QString company, QString role)
{
    UserModel &user = requireProfileUser();
    const QString trimmed = company.trimmed();
    if (trimmed.isEmpty())
        throw AccountProfileSetupException(QStringLiteral("Company is required."));
    user.companyName = trimmed;
    user.jobTitle = _trimOrNull(role);
    co_await profileSaveAndNotify();
}

QCoro::Task<void> AccountProfileSetupHelper::savePhoneNumber(QString dialCode, QString countryName, QString isoCode,
                                                             QString number)
{
    UserModel &user = requireProfileUser();
    const PhoneNumberValidationResult result =
        PhoneNumberValidationHelper::validateForDialCode(countryName, dialCode, isoCode, number);
    // Nothing has been written yet, so a refused number leaves the old one in place.
    if (!result.isValid || result.international.isEmpty())
        throw AccountProfileSetupException(result.message.isEmpty() ? QStringLiteral("Enter a valid mobile number.")
                                                                    : result.message);
    user.userProvider->phoneNumber = result.international;
    co_await profileSaveAndNotify();
}

QCoro::Task<void> AccountProfileSetupHelper::sendEmailVerificationCode(QString email)
{
    if (!AuthClient::instance().currentUser())
        throw AccountProfileSetupException(kNotSignedIn);
    // Trimmed and lower-cased just as in verifyEmailCode(), so that the code is sent to and
    // checked against the same spelling.
    const QString address = email.trimmed().toLower();
    if (!_isValidEmail(address))
        throw AccountProfileSetupException(QStringLiteral("Enter a valid email address."));
    if (UserProvider::isApplePrivateRelayEmail(address))
        throw AccountProfileSetupException(
            QStringLiteral("Apple Hide My Email addresses cannot be used. Enter your work email."));
    const UserModel &user = requireProfileUser();
    // An address already verified needs no new code; the call ends normally without sending.
    if (user.userProvider->email == address && user.userProvider->emailVerified)
        co_return;
    // Nothing is stored or counted for a send that cannot happen here.
    if (!EmailSenderHelper::isVerificationEmailConfigured())
        throw AccountProfileSetupException(QStringLiteral("Email verification is not configured on this installation."));
    const EmailVerificationSendResult result = co_await EmailSenderHelper().sendVerificationEmail(address);
    if (result == EmailVerificationSendResult::rateLimited)
        throw AccountProfileSetupException(QStringLiteral("Too many attempts. Wait 15 minutes and try again."));
    if (result == EmailVerificationSendResult::failed)
        throw AccountProfileSetupException(QStringLiteral("Could not send the verification email. Check your connection."));
}

QCoro::Task<bool> AccountProfileSetupHelper::verifyEmailCode(QString code, QString email)
{
    if (!AuthClient::instance().currentUser())
        throw AccountProfileSetupException(kNotSignedIn);
    const QString address = email.trimmed().toLower();
    if (!_isValidEmail(address))
        throw AccountProfileSetupException(QStringLiteral("Enter a valid email address."));
    const bool matches = co_await EmailSenderHelper::checkCode(code, address);
    // A wrong code is an ordinary answer, not an exception, and leaves the record untouched.
    if (!matches)
        co_return false;
    UserModel &user = requireProfileUser();
    user.userProvider->email = address;
    user.userProvider->emailVerified = true;
    co_await profileSaveAndNotify();
    // The code is dropped after the save; if the save throws, this line is not reached and the
    // code is kept.
    co_await GetSecureStorageHelper::instance().removeEmailVerificationCode();
    EmailSenderHelper::forgetLastCode();
    co_return true;
}

QCoro::Task<void> AccountProfileSetupHelper::finalizeProfile()
{
    if (!profileAccount().user())
        throw AccountProfileSetupException(kNotSignedIn);
    // Read before the sync, which may set the flag itself; read later, a first completion could
    // look like a repeat and the welcome mail would be skipped.
    const bool wasComplete = profileAccount().user()->complete;
    co_await refreshAuthUser();
    co_await syncUserModelFromAuth();
    // Both calls above can suspend, so the check is made again.
    if (!profileAccount().user())
        throw AccountProfileSetupException(kNotSignedIn);
    UserModel &user = *profileAccount().mutableUser();
    if (!isProfileComplete(user)) {
        throw AccountProfileSetupException(hasPhoneNumber(user)
                                               ? QStringLiteral("Complete and verify your email before continuing.")
                                               : QStringLiteral("Complete your email and phone number before continuing."));
    }
    user.complete = true;
    co_await profileSaveAndNotify();
    const UserModel &saved = *profileAccount().user();
    const QString email = saved.userProvider ? saved.userProvider->email.value_or(QString()).trimmed() : QString();
    // The mail goes with the change from incomplete to complete, not with later edits of a
    // finished profile.
    if (!wasComplete && !email.isEmpty()) {
        try {
            (void)co_await EmailSenderHelper().sendWelcomeEmail(saved.userProvider->displayName, email);
        } catch (...) {
            // The profile is already saved, so a failed mail is logged and does not turn the
            // finished setup into an error.
            log(QStringLiteral("Welcome email failed"));
        }
    }
}

} // namespace orvane
