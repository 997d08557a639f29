/*
 * Shows a five-page profile wizard in a single widget and saves each page before moving on.
 * Handlers change a small shared state (m_step, m_busy, m_info, the selected country, the code
 * countdown), and render() derives the page shown, the texts and the buttons from it and from the
 * signed-in user. Saves go through runStep(), which admits one at a time and turns exceptions into
 * a message. A step advances only after its save has returned, and the last one finalizes the
 * profile and leaves the view. The integer value of the step is also the index of its page and
 * buttons, so these orders must agree.
 */
#include "app/account/complete_profile_view.h"

#include "app/account/account_profile_setup_helper.h"
#include "app/account/account_screen_text.h"
#include "app/account/controller_account.h"
#include "app/account/country_dial_code_picker.h"
#include "app/account/country_dial_codes.h"
#include "app/account/email_code_input.h"
#include "app/account/phone_number_validation_helper.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigator_pop_guard.h"
#include "app/remote/orvane_callable_exception.h"
#include "app/remote/services.h"
#include "app/account/sales_referral_code_helper.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/give_keyboard_after_frame.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_form_keys.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/theme_helper.h"
#include "app/ui/theme_values.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace orvane {

namespace {

// QRgb is laid out as 0xAARRGGBB, so the leading FF makes both colours opaque.
constexpr QRgb kProfileRed = 0xFFEF4444;
constexpr QRgb kVerifiedGreen = 0xFF3FB950;

// Fixed texts of one page. stepCopy() fills it by position, so the order of the members matters.
struct StepCopy {
    QString title;
    QString subtitle;
    QString panelTitle;
    QString panelSubtitle;
};

// Only the title of the profile page depends on editMode; for the other steps either value gives
// the same texts.
StepCopy stepCopy(CompleteProfileStep step, bool editMode)
{
    switch (step) {
    case CompleteProfileStep::profile:
        return {editMode ? QStringLiteral("Edit profile") : QStringLiteral("Tell us about you"),
                QStringLiteral("Your name and where you are based."), QStringLiteral("Personal info"),
                QStringLiteral("Name and location")};
    case CompleteProfileStep::company:
        return {QStringLiteral("Your company"), QStringLiteral("Where you work and what you do."),
                QStringLiteral("Company info"), QStringLiteral("Organization and role")};
    case CompleteProfileStep::email:
        return {QStringLiteral("Verify your email"),
                QStringLiteral("Confirm your work email so we can reach you about billing and security."),
                QStringLiteral("Email address"), QStringLiteral("We will email you a 5-digit code")};
    case CompleteProfileStep::phone:
        return {QStringLiteral("Your phone number"), QStringLiteral("We use this for account recovery and important alerts."),
                QStringLiteral("Mobile number"), QStringLiteral("Country and local mobile number")};
    case CompleteProfileStep::referral:
        return {QStringLiteral("Referral code"),
                QStringLiteral("Optional — enter a Orvane sales code if someone referred you."),
                QStringLiteral("Sales referral"), QStringLiteral("8 characters, or skip to finish")};
    }
    return {};
}

QLineEdit *profileField(const QString &hint, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(hint);
    field->setMinimumHeight(40);
    return field;
}

// Stacks a caption over a field. Adding the field to the layout reparents it into the new box, so
// it is then owned by the page and no longer directly by the view. An empty label leaves the
// caption out.
QWidget *labelled(const QString &label, QWidget *field, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    if (!label.isEmpty())
        column->addWidget(accountScreenLabel(label, box, OrvaneColors::mutedText));
    column->addWidget(field);
    return box;
}

// Returns a reference, not a copy: read it afresh in each function and do not hold it across a
// co_await, during which the user may change.
const std::optional<UserModel> &profileUser() { return appContainer().read<ControllerAccount>().user(); }

} // namespace

// The order of construction matters: first the fields, then the pages that take them in, then the
// keyboard wiring that needs the pages' buttons, and render() last, because it uses labels that
// buildPage() creates.
CompleteProfileView::CompleteProfileView(std::optional<CompleteProfileArgs> args, QWidget *parent)
    : QWidget(parent), m_args(args)
{
    setObjectName(QStringLiteral("CompleteProfileView"));
    // The QPointer turns null when the view is destroyed, so the callbacks holding it do nothing,
    // or answer false, instead of reaching a dead object.
    QPointer<CompleteProfileView> guard(this);
    new NavigatorPopGuard(this, [guard] { return guard && guard->isEditMode(); });

    m_fullName = profileField(QStringLiteral("Jane Doe"), this);
    m_city = profileField(QStringLiteral("San Francisco"), this);
    m_company = profileField(QStringLiteral("Acme Inc."), this);
    m_role = profileField(QStringLiteral("Product designer"), this);
    m_email = profileField(QStringLiteral("jane@acme.com"), this);
    m_phone = profileField(QStringLiteral("Mobile number"), this);
    m_referral = profileField(QStringLiteral("AB12CD34"), this);
    m_countryPicker = new CountryDialCodePicker(CountryPickerDisplayMode::countryName, this);
    m_countryPicker->setLabelText(QStringLiteral("Country"));
    m_dialPicker = new CountryDialCodePicker(CountryPickerDisplayMode::dialCode, this);
    m_dialPicker->setFixedFieldWidth(132);
    m_codeInput = new EmailCodeInput(this);
    m_sendCode = new OrvaneButton(QString(), ThemeHelper::orvaneOutlinedButtonStyle(), this);
    // Each change of text re-evaluates which buttons are enabled. As render() needs the finished
    // pages, no field may be given a text before they are built.
    for (QLineEdit *field : {m_fullName, m_city, m_company, m_role, m_email, m_phone, m_referral})
        connect(field, &QLineEdit::textChanged, this, &CompleteProfileView::render);
    // Digits only, also from a paste; the referral code in capitals.
    connect(m_phone, &QLineEdit::textEdited, this, [this](const QString &text) {
        QString digits;
        for (const QChar c : text) {
            // isDigit() also accepts the digits of other scripts, so the second test narrows it to
            // ASCII 0-9. A pasted "(415) 555-0100" becomes "4155550100".
            if (c.isDigit() && c.unicode() < 128)
                digits.append(c);
        }
        // setText() moves the cursor to the end, so it is called only when something was removed.
        // It emits textChanged but not textEdited: render() runs, yet this handler is not entered
        // again.
        if (digits != text)
            m_phone->setText(digits);
    });
    connect(m_referral, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text != text.toUpper())
            m_referral->setText(text.toUpper());
    });
    // Both pickers feed the same setter, so the country on the first page and the dial code on the
    // phone page are one choice.
    connect(m_countryPicker, &CountryDialCodePicker::chosen, this, &CompleteProfileView::setSelectedIsoCode);
    connect(m_dialPicker, &CountryDialCodePicker::chosen, this, &CompleteProfileView::setSelectedIsoCode);
    // A completed code is submitted at once; there is no separate button for it.
    connect(m_codeInput, &EmailCodeInput::completed, this, &CompleteProfileView::verifyCode);
    connect(m_sendCode, &QAbstractButton::clicked, this, &CompleteProfileView::sendCode);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, isEditMode() ? 8 : 24, 24, 24);
    if (isEditMode()) {
        auto *back = new OrvaneButton(QString(), ThemeHelper::orvaneWindowBarButtonStyle(), this);
        back->setIconName(QStringLiteral("arrow_back"));
        back->setObjectName(QStringLiteral("toolbarBack"));
        back->setToolTip(QStringLiteral("Back"));
        connect(back, &QAbstractButton::clicked, this,
                [this] { appContainer().read<ControllerNavigator>().popView(this); });
        outer->addWidget(back, 0, Qt::AlignLeft);
    }
    auto *content = new QWidget(this);
    content->setMaximumWidth(760);
    auto *column = new QVBoxLayout(content);
    m_railHost = content;
    m_rail = accountScreenLabel(QString(), content, OrvaneColors::mutedText, Qt::AlignHCenter);
    column->addWidget(m_rail);
    m_pages = new QStackedLayout;
    // Pages are added in the order of the enumerators, because int(m_step) selects the page here
    // and the buttons in m_primary and m_back. A new step has to take the same place in this list,
    // in the enum and in the tables below.
    for (CompleteProfileStep step : {CompleteProfileStep::profile, CompleteProfileStep::company,
                                     CompleteProfileStep::email, CompleteProfileStep::phone,
                                     CompleteProfileStep::referral})
        m_pages->addWidget(buildPage(step));
    column->addLayout(m_pages);
    column->addStretch(1);
    wireKeyboard();
    outer->addWidget(content, 1, Qt::AlignHCenter | Qt::AlignTop);

    // Verification shows up through this connection: render() reads it from the user, not from a
    // flag of this view.
    connect(&appContainer().read<ControllerAccount>(), &ChangeNotifier::changed, this, &CompleteProfileView::render);
    // Until this runs the fields are empty and the wizard stands on the profile page.
    afterFrame(this, [guard] {
        if (guard)
            guard->seed();
    });
    render();
}

// The countdown callback uses the view directly, so it must not tick after the view is gone.
CompleteProfileView::~CompleteProfileView() { m_countdownTimer.cancel(); }

// Builds the page of one step and moves the fields made by the constructor into it. It must run
// once for each step, even for a referral page that will not be shown, since render() uses the
// labels and buttons of all pages without a null check.
QWidget *CompleteProfileView::buildPage(CompleteProfileStep step)
{
    const StepCopy copy = stepCopy(step, isEditMode());
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    auto *title = accountScreenLabel(copy.title, page, OrvaneColors::text);
    title->setFont(orvaneFont(CustomTextSize::size18(this), 700));
    column->addWidget(title);
    m_titles.append(title);
    auto *subtitle = accountScreenLabel(copy.subtitle, page, OrvaneColors::mutedText, Qt::AlignLeft, true);
    column->addWidget(subtitle);

    auto *panel = new QWidget(page);
    panel->setObjectName(QStringLiteral("profilePanel"));
    panel->setMinimumHeight(272);
    auto *panelColumn = new QVBoxLayout(panel);
    auto *panelTitle = accountScreenLabel(copy.panelTitle, panel, OrvaneColors::text);
    panelTitle->setFont(orvaneFont(CustomTextSize::size13(this), 700));
    panelColumn->addWidget(panelTitle);
    auto *panelSubtitle = accountScreenLabel(copy.panelSubtitle, panel, OrvaneColors::mutedText);
    panelColumn->addWidget(panelSubtitle);
    auto *divider = new QWidget(panel);
    divider->setFixedHeight(1);
    // A plain QWidget paints its Window colour only with this set; without it the line would not
    // show.
    divider->setAutoFillBackground(true);
    QPalette pal = divider->palette();
    pal.setColor(QPalette::Window, rgba(OrvaneColors::hairline));
    divider->setPalette(pal);
    panelColumn->addWidget(divider);

    switch (step) {
    case CompleteProfileStep::profile:
        panelColumn->addWidget(labelled(QStringLiteral("Full name"), m_fullName, panel));
        panelColumn->addWidget(m_countryPicker);
        panelColumn->addWidget(labelled(QStringLiteral("City (optional)"), m_city, panel));
        break;
    case CompleteProfileStep::company:
        panelColumn->addWidget(labelled(QStringLiteral("Company"), m_company, panel));
        panelColumn->addWidget(labelled(QStringLiteral("Role (optional)"), m_role, panel));
        break;
    case CompleteProfileStep::email: {
        // These two labels are kept because render() rewrites them for relay addresses and once
        // the address is verified.
        m_emailSubtitle = subtitle;
        m_emailPanelSubtitle = panelSubtitle;
        auto *row = new QHBoxLayout;
        row->addWidget(labelled(QStringLiteral("Email"), m_email, panel), 1);
        m_verifiedMark = accountScreenLabel(QStringLiteral("✓"), panel, kVerifiedGreen);
        row->addWidget(m_verifiedMark, 0, Qt::AlignBottom);
        panelColumn->addLayout(row);
        m_codeLabel = accountScreenLabel(QStringLiteral("Enter the code"), panel, OrvaneColors::mutedText);
        panelColumn->addWidget(m_codeLabel);
        panelColumn->addWidget(m_codeInput);
        panelColumn->addWidget(m_sendCode, 0, Qt::AlignLeft);
        m_emailInfo = accountScreenLabel(QString(), panel, OrvaneColors::mutedText, Qt::AlignLeft, true);
        panelColumn->addWidget(m_emailInfo);
        break;
    }
    case CompleteProfileStep::phone: {
        auto *row = new QHBoxLayout;
        row->addWidget(m_dialPicker);
        row->addWidget(m_phone, 1);
        panelColumn->addLayout(row);
        m_phoneError = accountScreenLabel(QString(), panel, kProfileRed, Qt::AlignLeft, true);
        panelColumn->addWidget(m_phoneError);
        m_phoneHint = accountScreenLabel(QString(), panel, OrvaneColors::mutedText, Qt::AlignLeft, true);
        panelColumn->addWidget(m_phoneHint);
        m_phoneInfo = accountScreenLabel(QString(), panel, OrvaneColors::mutedText, Qt::AlignLeft, true);
        panelColumn->addWidget(m_phoneInfo);
        break;
    }
    case CompleteProfileStep::referral:
        panelColumn->addWidget(labelled(QStringLiteral("Referral code (optional)"), m_referral, panel));
        panelColumn->addWidget(accountScreenLabel(QStringLiteral("You can leave this empty and tap Finish setup."), panel,
                                                  OrvaneColors::mutedText));
        break;
    }
    panelColumn->addStretch(1);
    column->addWidget(panel);

    auto *footer = new QHBoxLayout;
    auto *back = new OrvaneButton(QStringLiteral("Back"), ThemeHelper::orvaneDialogCancelButtonStyle(), page);
    // The first page gets a hidden Back button rather than none, so m_back keeps one entry per
    // step and can be indexed like m_primary.
    back->setVisible(step != CompleteProfileStep::profile);
    connect(back, &QAbstractButton::clicked, this, &CompleteProfileView::onBack);
    footer->addWidget(back);
    footer->addStretch(1);
    auto *primary = new OrvaneButton(QString(), ThemeHelper::orvaneFilledButtonStyle(), page);
    connect(primary, &QAbstractButton::clicked, this, &CompleteProfileView::onPrimary);
    footer->addWidget(primary);
    column->addLayout(footer);
    m_back.append(back);
    m_primary.append(primary);
    return page;
}

void CompleteProfileView::wireKeyboard()
{
    // Looks the button up when the key is pressed, so this one action serves whichever page is
    // current.
    const auto pressPrimary = [this] {
        if (OrvaneButton *primary = primaryButton(); primary && primary->isEnabled())
            primary->click();
    };
    // One list per step, in the order of the enumerators: the index is cast to a step and also
    // selects the buttons.
    const QList<QList<QWidget *>> fields = {
        {m_fullName, m_countryPicker, m_city}, {m_company, m_role}, {m_email}, {m_dialPicker, m_phone}, {m_referral},
    };
    for (qsizetype i = 0; i < fields.size(); ++i) {
        std::function<void()> action = pressPrimary;
        if (CompleteProfileStep(i) == CompleteProfileStep::email) {
            // Until the address is verified the page's action is sending the code.
            action = [this, pressPrimary] {
                // While the resend countdown runs the button is visible but disabled. Enter then
                // falls through to pressPrimary, which does nothing either, because Continue stays
                // disabled until the address is verified.
                if (m_sendCode->isVisible() && m_sendCode->isEnabled())
                    m_sendCode->click();
                else
                    pressPrimary();
            };
        } else {
            // Chains the last field to Back and then to the primary button. The e-mail page is
            // left out, as its code input and send button come between the address and the footer.
            OrvaneFormKeys::setTabOrder({fields[i].last(), m_back[i], m_primary[i]});
        }
        new OrvaneFormKeys(fields[i], action, this);
    }
}

// Leaves the keyboard alone when it is in a widget outside the wizard. With no focus at all, as
// after the focused page was hidden, it goes on to the new page.
void CompleteProfileView::focusStepStart()
{
    const QWidget *focused = QApplication::focusWidget();
    if (focused && focused != this && !isAncestorOf(focused))
        return;
    focusFirstFieldOfStep();
}

void CompleteProfileView::focusFirstFieldOfStep()
{
    // Indexed by step. The phone page starts in the number, not in the dial code picker before it.
    QWidget *const firsts[] = {m_fullName, m_company, m_email, m_phone, m_referral};
    QWidget *first = firsts[int(m_step)];
    // A disabled widget cannot take the keyboard. A verified address disables m_email and hides
    // the send button, so the focus goes to Continue.
    if (!first->isEnabled())
        first = m_step == CompleteProfileStep::email && m_sendCode->isVisible() ? m_sendCode : primaryButton();
    first->setFocus(Qt::OtherFocusReason);
}

// Shown outside edit mode unless the user's portfolioOwnerUid holds more than blanks; with no user
// it is shown. The answer decides the rail, the text of the phone page's button and whether the
// phone step finalizes the profile.
bool CompleteProfileView::showsReferralStep() const
{
    if (isEditMode())
        return false;
    const std::optional<UserModel> &user = profileUser();
    return !(user && user->portfolioOwnerUid && !user->portfolioOwnerUid->trimmed().isEmpty());
}

// Follows the order of the steps, since render() compares positions with m_step. Referral is last,
// so leaving it out shifts no other label.
QStringList CompleteProfileView::stepLabels() const
{
    QStringList labels{"Profile", "Company", "Email", "Phone"};
    if (showsReferralStep())
        labels << QStringLiteral("Referral");
    return labels;
}

// value() gives a null pointer for an index outside the list instead of asserting.
OrvaneButton *CompleteProfileView::primaryButton() const { return m_primary.value(int(m_step)); }

OrvaneButton *CompleteProfileView::backButton() const { return m_back.value(int(m_step)); }

// The only place that changes m_isoCode, so both pickers follow it. The render is needed because
// the validity of the phone number depends on the country.
void CompleteProfileView::setSelectedIsoCode(const QString &isoCode)
{
    m_isoCode = isoCode;
    m_countryPicker->setSelectedIsoCode(isoCode);
    m_dialPicker->setSelectedIsoCode(isoCode);
    render();
}

// Overwrites whatever the fields hold with the stored values. Without a user or provider data it
// changes nothing, and the wizard stays on its current step.
void CompleteProfileView::seed()
{
    const std::optional<UserModel> &user = profileUser();
    if (!user || !user->userProvider)
        return;
    const UserProvider &provider = *user->userProvider;
    m_fullName->setText(provider.displayName.trimmed());
    // An address that does not count as a usable contact is left out, so the user has to enter
    // one.
    m_email->setText(UserProvider::isUsableContactEmail(provider.email) ? provider.email->trimmed() : QString());
    const SplitPhoneNumber split = AccountProfileSetupHelper::splitPhoneNumber(provider.phoneNumber);
    // A stored number that can be split decides the country, even over user->country. Only without
    // one is the country resolved from the profile, and the number field is cleared.
    if (!split.nationalNumber.isEmpty()) {
        setSelectedIsoCode(split.isoCode);
        m_phone->setText(split.nationalNumber);
    } else {
        setSelectedIsoCode(CountryDialCodes::resolveIsoCode(std::nullopt, user->country));
        m_phone->clear();
    }
    m_company->setText(user->companyName.value_or(QString()).trimmed());
    m_city->setText(user->city.value_or(QString()).trimmed());
    m_role->setText(user->jobTitle.value_or(QString()).trimmed());
    // The first run resumes at the first unfinished step: with name and company stored but no
    // verified address, it opens the e-mail page. If no branch applies, the step stays as it was.
    // Edit mode skips this and starts on the profile page.
    if (!isEditMode()) {
        if (!AccountProfileSetupHelper::isPersonalStepComplete(*user))
            m_step = CompleteProfileStep::profile;
        else if (!AccountProfileSetupHelper::isCompanyStepComplete(*user))
            m_step = CompleteProfileStep::company;
        else if (!AccountProfileSetupHelper::isEmailStepComplete(*user))
            m_step = CompleteProfileStep::email;
        else if (!AccountProfileSetupHelper::hasPhoneNumber(*user))
            m_step = CompleteProfileStep::phone;
        else if (showsReferralStep() && !user->complete)
            m_step = CompleteProfileStep::referral;
    }
    render();
}

// Can be called at any time after construction, since it recomputes everything from the current
// state. It must not set the text of an input field: textChanged would lead straight back here.
void CompleteProfileView::render()
{
    const std::optional<UserModel> &user = profileUser();
    const bool verified = user && AccountProfileSetupHelper::isEmailStepComplete(*user);
    const bool referral = showsReferralStep();
    QStringList rail;
    const QStringList labels = stepLabels();
    // On the company step this gives "○ Profile", "● Company", "○ Email" and so on, joined by
    // dashes.
    for (int i = 0; i < labels.size(); ++i)
        rail << (i == int(m_step) ? QStringLiteral("● ") : QStringLiteral("○ ")) + labels[i];
    m_rail->setText(rail.join(QStringLiteral("   —   ")));
    // Has to be read before the page is switched; afterwards the two values would always be equal.
    const bool stepChanged = m_pages->currentIndex() != int(m_step);
    m_pages->setCurrentIndex(int(m_step));

    const PhoneNumberValidationResult phone = PhoneNumberValidationHelper::validate(m_isoCode, m_phone->text());
    // One entry per step, in enum order. E-mail depends on the stored user alone, so having sent a
    // code is not enough. Referral is always ready, because an empty code is allowed and a typed
    // one is checked only when applied.
    const bool primaryReady[] = {
        !m_fullName->text().trimmed().isEmpty() && CountryDialCodes::byIso(m_isoCode).has_value(),
        !m_company->text().trimmed().isEmpty(),
        verified,
        phone.isValid,
        true,
    };
    const QString finish = isEditMode() ? QStringLiteral("Save") : QStringLiteral("Finish setup");
    for (int i = 0; i < m_primary.size(); ++i) {
        m_primary[i]->setEnabled(primaryReady[i] && !m_busy);
        m_back[i]->setEnabled(!m_busy);
    }
    for (int i = 0; i < 3; ++i)
        m_primary[i]->setText(QStringLiteral("Continue"));
    // The phone page is the last one when no referral step follows, and then its button carries
    // the closing text: "Save" in edit mode, "Finish setup" otherwise.
    m_primary[int(CompleteProfileStep::phone)]->setText(referral ? QStringLiteral("Continue") : finish);
    m_primary[int(CompleteProfileStep::referral)]->setText(finish);

    m_countryPicker->setEnabled(!m_busy);
    m_dialPicker->setEnabled(!m_busy);
    m_referral->setEnabled(!m_busy);
    m_codeInput->setEnabled(!m_busy);

    // E-mail step.
    const bool relay = user && AccountProfileSetupHelper::isApplePrivateRelayUser(*user);
    m_emailSubtitle->setText(relay ? QStringLiteral("Apple gave us a private relay address. Enter your real work email so we can reach you.")
                                   : stepCopy(CompleteProfileStep::email, false).subtitle);
    m_emailPanelSubtitle->setText(verified ? QStringLiteral("Verified") : QStringLiteral("We will email you a 5-digit code"));
    // A verified address can no longer be changed on this page.
    m_email->setEnabled(!verified);
    m_verifiedMark->setVisible(verified);
    // The code entry appears once a first code has been sent and disappears again with
    // verification.
    m_codeLabel->setVisible(!verified && m_codeSent);
    m_codeInput->setVisible(!verified && m_codeSent);
    m_sendCode->setVisible(!verified);
    // With 45 seconds left the button reads "Resend code (45)"; at 0 it reads "Resend code" and
    // can be pressed again.
    if (!m_codeSent)
        m_sendCode->setText(QStringLiteral("Send verification code"));
    else if (m_countdown > 0)
        m_sendCode->setText(QStringLiteral("Resend code (%1)").arg(m_countdown));
    else
        m_sendCode->setText(QStringLiteral("Resend code"));
    // Asks only for some text in the field; the form of the address is not checked here.
    m_sendCode->setEnabled(!m_email->text().trimmed().isEmpty() && !m_busy && !(m_codeSent && m_countdown > 0));
    m_emailInfo->setText(m_info.value_or(QString()));
    m_emailInfo->setVisible(m_info.has_value());

    // Phone step.
    const QString number = m_phone->text().trimmed();
    // An empty number is not reported as an error; it only keeps the primary button disabled.
    const bool invalid = !number.isEmpty() && !phone.isValid;
    m_phoneError->setVisible(invalid);
    m_phoneError->setText(phone.message.isEmpty() ? QStringLiteral("Enter a valid mobile number.") : phone.message);
    // The hint helps while the number is empty or wrong and goes away once it is valid.
    const bool showHint = phone.hint && (number.isEmpty() || invalid);
    m_phoneHint->setVisible(showHint);
    m_phoneHint->setText(phone.hint.value_or(QString()));
    m_phoneInfo->setText(m_info.value_or(QString()));
    m_phoneInfo->setVisible(m_info.has_value());
    // Comes last because the focus can only go to a widget whose page is showing and whose enabled
    // state is already up to date.
    if (stepChanged)
        focusStepStart();
}

// Keeps the text in m_lastMessage even when no messenger is found to display it.
void CompleteProfileView::showMessage(const QString &message)
{
    m_lastMessage = message;
    if (auto *messenger = OrvaneScaffoldMessenger::of(this))
        messenger->showSnackBar(SnackBarRequest{.key = QString(), .content = message});
}

// A request made while another step runs is dropped, not queued. QCoro tasks start at the call, so
// m_busy is already set when this returns and a second click finds it.
void CompleteProfileView::runStep(std::function<QCoro::Task<void>()> action)
{
    if (m_busy)
        return;
    spawn(_runStep(std::move(action)), QStringLiteral("CompleteProfileView.step"));
}

// The action is taken by value on purpose: its coroutine reads the captures through the closure,
// which therefore has to live until the co_await has ended. The coroutine frame keeps it alive.
QCoro::Task<void> CompleteProfileView::_runStep(std::function<QCoro::Task<void>()> action)
{
    QPointer<CompleteProfileView> self(this);
    // Fields are disabled while the step runs, which takes their focus: a
    // refused step hands it back, so the user corrects the entry at once.
    QPointer<QWidget> typing = QApplication::focusWidget();
    // Focus outside the wizard is not remembered, so it is not pulled back later.
    if (typing && !isAncestorOf(typing))
        typing = nullptr;
    m_busy = true;
    m_info.reset();
    render();
    std::optional<QString> failure;
    // Setup exceptions carry text meant for the user and are shown as they are; anything else is
    // logged and replaced by a general sentence.
    try {
        co_await action();
    } catch (const AccountProfileSetupException &error) {
        failure = error.message();
    } catch (...) {
        log(QStringLiteral("CompleteProfileView: ") + errorText(std::current_exception()));
        failure = QStringLiteral("Something went wrong. Try again.");
    }
    // The view may have been destroyed while the action was suspended, so no member may be touched
    // before this check.
    if (!self)
        co_return;
    if (failure)
        showMessage(*failure);
    // Cleared before the render, which then enables the fields again and shows the page the action
    // chose. Only after that can the focus return to the remembered field.
    m_busy = false;
    render();
    if (failure && typing && typing->isVisible() && typing->isEnabled())
        typing->setFocus(Qt::OtherFocusReason);
}

// Goes one step down, for example from phone (3) to email (2). Nothing is saved, and the typed
// texts stay in their fields.
void CompleteProfileView::onBack()
{
    if (m_busy || m_step == CompleteProfileStep::profile)
        return;
    m_step = CompleteProfileStep(int(m_step) - 1);
    render();
}

// Runs the action of the current step. Inputs are copied before the step starts, so later typing
// does not alter what is saved. The actions hold a QPointer and test it after each wait before
// using the view. If a save throws, the assignment to m_step is not reached and the page stays.
void CompleteProfileView::onPrimary()
{
    QPointer<CompleteProfileView> self(this);
    switch (m_step) {
    case CompleteProfileStep::profile: {
        const QString city = m_city->text();
        const QString country = CountryDialCodes::byIso(m_isoCode).value_or(CountryDialCode{}).name;
        const QString name = m_fullName->text();
        runStep([self, city, country, name]() -> QCoro::Task<void> {
            co_await AccountProfileSetupHelper::savePersonalDetails(city, country, name);
            if (self)
                self->m_step = CompleteProfileStep::company;
        });
        break;
    }
    case CompleteProfileStep::company: {
        const QString company = m_company->text();
        const QString role = m_role->text();
        runStep([self, company, role]() -> QCoro::Task<void> {
            co_await AccountProfileSetupHelper::saveCompanyDetails(company, role);
            if (self)
                self->m_step = CompleteProfileStep::email;
        });
        break;
    }
    case CompleteProfileStep::email:
        // Nothing to save here: verifyCode() has done the work, and the button is enabled only for
        // a verified address.
        m_step = CompleteProfileStep::phone;
        render();
        break;
    case CompleteProfileStep::phone: {
        const QString iso = m_isoCode;
        const QString dialCode = CountryDialCodes::dialCodeForIso(iso);
        const QString country = CountryDialCodes::byIso(iso).value_or(CountryDialCode{}).name;
        const QString number = m_phone->text();
        // Decided before the save, so a user update arriving in the meantime cannot change the
        // path the button announced.
        const bool referralFollows = showsReferralStep();
        runStep([self, iso, dialCode, country, number, referralFollows]() -> QCoro::Task<void> {
            co_await AccountProfileSetupHelper::savePhoneNumber(dialCode, country, iso, number);
            if (!self)
                co_return;
            // Finalizing is left to the referral page; without that page it follows directly
            // below.
            if (referralFollows) {
                self->m_step = CompleteProfileStep::referral;
                co_return;
            }
            co_await AccountProfileSetupHelper::finalizeProfile();
            if (self)
                self->leave();
        });
        break;
    }
    case CompleteProfileStep::referral: {
        const QString code = m_referral->text();
        runStep([self, code]() -> QCoro::Task<void> {
            if (!self)
                co_return;
            // An exception from here skips finalizeProfile(), so a refused code keeps the user on
            // this page. An empty code returns normally and the setup is finished.
            co_await self->applyReferralCode(code);
            co_await AccountProfileSetupHelper::finalizeProfile();
            if (self)
                self->leave();
        });
        break;
    }
    }
}

// Takes the text by value so that it survives suspension. Problems are thrown as
// AccountProfileSetupException, the type whose message _runStep() shows unchanged. After its
// co_await it uses no member, so it needs no check that the view still exists.
QCoro::Task<void> CompleteProfileView::applyReferralCode(QString text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || isEditMode() || !showsReferralStep())
        co_return;
    const std::optional<QString> code = SalesReferralCodeHelper::normalize(trimmed);
    if (!code)
        throw AccountProfileSetupException(QStringLiteral("Enter a valid 8-character referral code, or leave it blank."));
    const QString endpoint = AppConstant::backendFunctionEndpoint(QStringLiteral("applySalesReferralCode"));
    // Nothing pretends to apply a code where no back end can.
    if (endpoint.isEmpty())
        throw AccountProfileSetupException(QStringLiteral("Referral codes are not configured on this installation."));
    std::optional<QVariantMap> reply;
    try {
        const QString normalized = *code;
        reply = co_await Services::instance().applySalesReferralCode(normalized);
    } catch (const OrvaneCallableException &error) {
        // A blank message from the back end would give an empty notice, so a general one takes its
        // place.
        const QString message = error.message().trimmed();
        throw AccountProfileSetupException(message.isEmpty() ? QStringLiteral("That referral code could not be applied.")
                                                             : message);
    }
    // No reply, or a reply without "ok", counts as a refusal: value() then returns an invalid
    // QVariant, which does not equal true.
    if (!reply || reply->value(QStringLiteral("ok")) != QVariant(true))
        throw AccountProfileSetupException(QStringLiteral("That referral code could not be applied."));
}

// Called from inside a running step, so m_busy is still set and _runStep() continues afterwards;
// it checks again whether the view exists.
void CompleteProfileView::leave()
{
    auto &navigation = appContainer().read<ControllerNavigator>();
    if (isEditMode())
        navigation.popView(this);
    else
        navigation.goToDashboardView(this);
}

// The old timer is cancelled first, otherwise two would count down together after a resend. The
// count starts at resendSeconds, drops by one each second and stops its own timer at 0, so 45
// takes 45 ticks.
void CompleteProfileView::startCountdown()
{
    m_countdownTimer.cancel();
    m_countdown = resendSeconds;
    m_countdownTimer = Clock::instance().periodic(1000, this, [this](const TimerHandle &timer) {
        m_countdown = std::max(0, m_countdown - 1);
        // The handle arrives as a const reference, so cancel() is called on a copy of it.
        if (m_countdown == 0)
            TimerHandle(timer).cancel();
        render();
    });
    render();
}

// The address is copied first, so the info line names the one the code was sent to. If sending
// throws, neither m_codeSent nor the countdown changes, and the user can try again at once.
void CompleteProfileView::sendCode()
{
    QPointer<CompleteProfileView> self(this);
    const QString email = m_email->text();
    runStep([self, email]() -> QCoro::Task<void> {
        co_await AccountProfileSetupHelper::sendEmailVerificationCode(email);
        if (!self)
            co_return;
        self->m_codeSent = true;
        // Digits of an earlier code are removed, as the new message brings another one.
        self->m_codeInput->clear();
        self->m_info = QStringLiteral("We sent a 5-digit code to ") + email.trimmed() + QStringLiteral(".");
        self->startCountdown();
    });
}

// A wrong code comes back as false, not as an exception, so the message is shown here and the
// entry is emptied for another try. Success does not change the step: the user continues with the
// primary button, which render() enables once the user data says the address is verified.
void CompleteProfileView::verifyCode(const QString &code)
{
    QPointer<CompleteProfileView> self(this);
    const QString email = m_email->text();
    runStep([self, code, email]() -> QCoro::Task<void> {
        const bool ok = co_await AccountProfileSetupHelper::verifyEmailCode(code, email);
        if (!self)
            co_return;
        if (ok) {
            self->m_info = QStringLiteral("Email verified.");
            co_return;
        }
        self->m_codeInput->clear();
        self->showMessage(QStringLiteral("Invalid code. Try again."));
    });
}

void CompleteProfileView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The wizard follows the sign-in screen, whose button still holds the
    // keyboard when this one is shown: once drawn, the keyboard starts in the
    // step's first field, unless the user has already put it into the wizard.
    giveKeyboardAfterFrame(this, [this] { focusFirstFieldOfStep(); });
}

} // namespace orvane
