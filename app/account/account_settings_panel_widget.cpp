/*
 * Draws the account menu: an identity header when there is a user to show, then rows that depend
 * on the sign-in state. render() tears everything down and builds it again, at construction and
 * whenever ControllerAccount signals a change, so rows are not updated in place. A row carries its
 * label in a property, which rowLabels() and activateRow() read, and its tap runs the callback of
 * its AccountAction. Work that outlasts a tap holds a QPointer to the panel or none at all,
 * because the panel can be destroyed with the dialog around it.
 */
#include "app/account/account_settings_panel_widget.h"

#include "app/account/account_screen_text.h"
#include "app/account/complete_profile_args.h"
#include "app/account/controller_account.h"
#include "app/account/delete_account_dialog.h"
#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/platform/controller_navigator.h"
#include "app/platform/navigation_service.h"
#include "app/platform/navigator.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_ink_well.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/theme_values.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace orvane {

namespace {

// One opener shared by all panels. It starts empty, which makes _openUrl() use the desktop's
// browser.
AccountSettingsPanelWidget::UrlOpener &accountUrlOpener()
{
    static AccountSettingsPanelWidget::UrlOpener opener;
    return opener;
}

struct AccountAction {
    QString icon;
    QString label;
    std::function<void()> action;
    // Empty for a row without an icon at its end.
    QString trailingIcon;
    bool danger = false;
};

QLabel *panelText(const QString &text, QWidget *parent, QRgb color, double size, int weight)
{
    QLabel *label = accountScreenLabel(text, parent, color);
    label->setFont(orvaneFont(size, weight));
    return label;
}

// Names and e-mails are one line that ends in an ellipsis when too long.
void elideInto(QLabel *label, const QString &text, int width)
{
    // Measured with the label's current font, so the font has to be set before this call, as
    // panelText() does.
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, width));
    label->setToolTip(QString());
}

// The 40 px round avatar: the local photo when its file is there, else the
// initials on an accent tint.
class AccountAvatar : public QWidget {
public:
    explicit AccountAvatar(const UserProvider &provider, QWidget *parent) : QWidget(parent)
    {
        setFixedSize(40, 40);
        const QString path = provider.photoPath.value_or(QString()).trimmed();
        // A file that exists but cannot be read as an image leaves m_photo null, and the initials
        // are shown then too.
        if (!path.isEmpty() && QFileInfo::exists(path))
            m_photo.load(path);
        m_initials = AccountSettingsPanelWidget::_initialsFromName(provider.displayName);
        setObjectName(m_photo.isNull() ? QStringLiteral("avatarInitials") : QStringLiteral("avatarPhoto"));
    }
    QString initials() const { return m_initials; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath circle;
        circle.addEllipse(QRectF(rect()));
        if (!m_photo.isNull()) {
            painter.setClipPath(circle);
            // Scaled to cover the circle, then centred: a 200 x 100 photo becomes 80 x 40 and is
            // drawn at x = (40 - 80) / 2 = -20, so 20 px are cut off on either side.
            const QPixmap cover = m_photo.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            painter.drawPixmap((width() - cover.width()) / 2, (height() - cover.height()) / 2, cover);
            return;
        }
        painter.fillPath(circle, withAlphaColor(OrvaneColors::accent, 0.18));
        painter.setPen(rgba(OrvaneColors::accent));
        painter.setFont(orvaneFont(CustomTextSize::size13(this), 700));
        painter.drawText(rect(), Qt::AlignCenter, m_initials);
    }

private:
    QPixmap m_photo;
    QString m_initials;
};

} // namespace

// The opener outlives the panel and stays in force for later ones until it is set again; an empty
// one brings the browser back.
void AccountSettingsPanelWidget::setUrlOpenerForTest(UrlOpener opener) { accountUrlOpener() = std::move(opener); }

AccountSettingsPanelWidget::AccountSettingsPanelWidget(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AccountSettingsPanelWidget"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 6, 0, 6);
    m_layout->setSpacing(0);
    // With this panel as receiver, Qt drops the connection when the panel is destroyed.
    connect(&appContainer().read<ControllerAccount>(), &ChangeNotifier::changed, this, &AccountSettingsPanelWidget::render);
    render();
}

// Takes the first letters of the first and the last word: "Ana Maria Lopez" gives "AL", "ana"
// gives "A", and a blank name gives "U".
QString AccountSettingsPanelWidget::_initialsFromName(const QString &name)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    const QStringList parts = name.trimmed().split(whiteSpace, Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.first().isEmpty())
        return QStringLiteral("U");
    if (parts.size() == 1)
        return parts.first().left(1).toUpper();
    return (parts.first().left(1) + parts.last().left(1)).toUpper();
}

QStringList AccountSettingsPanelWidget::rowLabels() const
{
    QStringList labels;
    for (QWidget *row : m_rows)
        labels << row->property("accountRowLabel").toString();
    return labels;
}

bool AccountSettingsPanelWidget::activateRow(const QString &label)
{
    for (QWidget *row : m_rows) {
        if (row->property("accountRowLabel").toString() == label) {
            // The cast holds because render() puts nothing but OrvaneInkWell rows into m_rows. The
            // return follows at once, so the loop does not go on over a list that the tap may have
            // caused to be rebuilt.
            Q_EMIT static_cast<OrvaneInkWell *>(row)->tapped();
            return true;
        }
    }
    return false;
}

void AccountSettingsPanelWidget::render()
{
    // takeAt() hands over the item, which is deleted here; its widget waits for the event loop,
    // because render() may be running inside the tap of one of these rows.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    // Both still refer to widgets that are about to be deleted.
    m_header = nullptr;
    m_rows.clear();

    const ControllerAccount &account = appContainer().read<ControllerAccount>();
    const bool signedIn = account.isUserSignedIn();
    const bool guest = account.isUserGuest();
    const std::optional<UserModel> &user = account.user();
    auto addDivider = [this] {
        auto *divider = new QWidget(this);
        divider->setFixedHeight(1);
        divider->setAutoFillBackground(true);
        QPalette pal = divider->palette();
        pal.setColor(QPalette::Window, rgba(OrvaneColors::hairline));
        divider->setPalette(pal);
        m_layout->addWidget(divider);
    };

    // A guest gets a header too, but without a provider there is no name to show and the rows
    // stand alone.
    if ((signedIn || guest) && user && user->userProvider) {
        const UserProvider &provider = *user->userProvider;
        m_header = new QWidget(this);
        m_header->setObjectName(QStringLiteral("accountIdentityHeader"));
        auto *row = new QHBoxLayout(m_header);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(12);
        row->addWidget(new AccountAvatar(provider, m_header));
        auto *texts = new QVBoxLayout;
        const QString name = provider.displayName.trimmed();
        auto *nameLabel = panelText(QString(), m_header, OrvaneColors::text, CustomTextSize::size14(this), 600);
        nameLabel->setObjectName(QStringLiteral("accountName"));
        elideInto(nameLabel, name.isEmpty() ? QStringLiteral("User") : name, 220);
        texts->addWidget(nameLabel);
        const QString email = provider.email.value_or(QString()).trimmed();
        if (!email.isEmpty()) {
            auto *emailLabel = panelText(QString(), m_header, OrvaneColors::mutedText, CustomTextSize::size12(this), 400);
            emailLabel->setObjectName(QStringLiteral("accountEmail"));
            elideInto(emailLabel, email, 220);
            texts->addWidget(emailLabel);
        }
        row->addLayout(texts, 1);
        m_layout->addWidget(m_header);
    }

    // Turns null when the panel is destroyed, so a late callback does nothing.
    QPointer<AccountSettingsPanelWidget> self(this);
    // A signed-in user gets five rows, a guest who is not signed in gets three (both documents and
    // Logout), and with neither the two documents remain.
    QList<AccountAction> actions;
    if (signedIn)
        actions.append({QStringLiteral("person_outline"), QStringLiteral("Edit profile"),
                        [self] { if (self) self->_openEditProfile(); }, QString(), false});
    actions.append({QStringLiteral("description"), QStringLiteral("Terms and Conditions"),
                    [self] { if (self) self->_openUrl(AppConstant::termsOfUseUrl()); }, QStringLiteral("open_in_new"), false});
    actions.append({QStringLiteral("privacy_tip"), QStringLiteral("Privacy Policy"),
                    [self] { if (self) self->_openUrl(AppConstant::privacyPolicyUrl()); }, QStringLiteral("open_in_new"), false});
    if (signedIn)
        actions.append({QStringLiteral("delete_outline"), QStringLiteral("Delete Account"),
                        [self] { if (self) self->_deleteAccount(); }, QString(), true});
    if (signedIn || guest)
        actions.append({QStringLiteral("logout"), QStringLiteral("Logout"), [] {
                            spawn(appContainer().read<ControllerAccount>().signOut(), QStringLiteral("Account.logout"));
                        }, QString(), false});

    for (const AccountAction &action : actions) {
        // Dividers go between neighbours, not above the first entry: two rows without a header get
        // one, five rows under a header get five.
        if (m_header || !m_rows.isEmpty())
            addDivider();
        auto *content = new QWidget;
        auto *line = new QHBoxLayout(content);
        line->setContentsMargins(14, 10, 14, 10);
        line->setSpacing(10);
        const QRgb iconColor = action.danger ? OrvaneColors::accent : OrvaneColors::mutedText;
        const QRgb labelColor = action.danger ? OrvaneColors::accent : OrvaneColors::text;
        auto *icon = new QLabel(content);
        icon->setPixmap(OrvaneIcons::pixmap(action.icon, 18, rgba(iconColor), devicePixelRatioF()));
        line->addWidget(icon);
        line->addWidget(panelText(action.label, content, labelColor, CustomTextSize::size13(this), 500), 1);
        if (!action.trailingIcon.isEmpty()) {
            auto *trailing = new QLabel(content);
            trailing->setPixmap(OrvaneIcons::pixmap(action.trailingIcon, 14, rgba(OrvaneColors::mutedText), devicePixelRatioF()));
            line->addWidget(trailing);
        }
        auto *row = new OrvaneInkWell(content, this);
        // rowLabels() and activateRow() know the row by this property alone.
        row->setProperty("accountRowLabel", action.label);
        row->setHoverColor(QColor::fromRgba(OrvaneColors::hoverTint));
        connect(row, &OrvaneInkWell::tapped, this, action.action);
        m_layout->addWidget(row);
        m_rows.append(row);
    }
}

void AccountSettingsPanelWidget::_openEditProfile()
{
    // The menu sits in a dialog: that dialog is the top route to close.
    OrvaneModalRoute *dialog = nullptr;
    // Stops at the nearest dialog above the panel. A panel outside a dialog finds none, and the
    // navigator is asked instead.
    for (QObject *up = parent(); up && !dialog; up = up->parent())
        dialog = qobject_cast<OrvaneModalRoute *>(up);
    if (dialog)
        dialog->pop();
    else if (Navigator *navigator = Navigator::of(this))
        navigator->maybePop();
    // Opening the page is put off so that it comes after the pop above. The callback captures
    // nothing, since the panel may go with the dialog, and looks up the context afresh.
    afterFrame(nullptr, [] {
        QWidget *context = NavigationService::currentContext();
        if (!context || !Navigator::isMounted(context))
            return;
        // A sign-out in the meantime leaves no profile to edit.
        if (!appContainer().read<ControllerAccount>().isUserSignedIn())
            return;
        appContainer().read<ControllerNavigator>().goToCompleteProfileView(context,
                                                                           QVariant::fromValue(CompleteProfileArgs{true}));
    });
}

void AccountSettingsPanelWidget::_openUrl(const QString &address)
{
    const QUrl url(address);
    bool opened = false;
    // An address that is empty or lacks a scheme is not handed to an opener; it goes straight to
    // the message below.
    if (url.isValid() && !url.scheme().isEmpty()) {
        const UrlOpener &opener = accountUrlOpener();
        opened = opener ? opener(url) : QDesktopServices::openUrl(url);
    }
    if (opened)
        return;
    // With no browser to open the link the user still gets the address, to copy.
    const QString shown = address.trimmed().isEmpty() ? QStringLiteral("no address is configured") : address;
    log(QStringLiteral("Could not open the browser: ") + shown);
    if (auto *messenger = OrvaneScaffoldMessenger::of(this))
        messenger->showSnackBar(SnackBarRequest{.key = QString(), .content = QStringLiteral("Could not open the browser: ") + shown});
}

void AccountSettingsPanelWidget::_deleteAccount()
{
    QPointer<AccountSettingsPanelWidget> self(this);
    // The panel comes in as a parameter, not a capture: parameters are copied into the coroutine
    // frame, while captures would stay in the lambda object, which is gone once this method
    // returns with the dialog still open.
    auto flow = [](QPointer<AccountSettingsPanelWidget> panel) -> QCoro::Task<void> {
        std::optional<DeleteAccountDialogResult> result = co_await deleteAccountPopup(panel);
        // No result, or a panel destroyed while the dialog was open, ends the flow before
        // deleteAccount() is called.
        if (!result || !panel)
            co_return;
        QList<DeleteAccountProjectCleanup> cleanups = result->cleanups;
        co_await appContainer().read<ControllerAccount>().deleteAccount(panel, cleanups);
    };
    spawn(flow(self), QStringLiteral("AccountSettingsPanelWidget.deleteAccount"));
}

void AccountSettingsPanelWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(rgba(OrvaneColors::hairline), 1));
    painter.setBrush(rgba(OrvaneColors::raisedSurface));
    // A 1 px pen is centred on its path, so the inset of 0.5 keeps the whole line inside the
    // widget: at a width of 200 the path runs from 0.5 to 199.5 and the left edge covers 0 to 1.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

} // namespace orvane
