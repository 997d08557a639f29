#include "app/firebase/integrations/integrations_catalog_widget.h"

#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/firebase/integrations/controller_integration.h"
#include "app/firebase/integrations/firebase_integration_adapter.h"
#include "app/firebase/integrations/integration_identity_vault_helper.h"
#include "app/firebase/integrations/integration_provider_icon_widget.h"
#include "app/firebase/integrations/integration_settings_copy.h"
#include "app/firebase/tooling/firebase_console_launcher_helper.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/theme_helper.h"
#include "app/ui/theme_values.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace orvane {

namespace {

constexpr QRgb kCatalogGreen = 0xFF3FB950;
constexpr QRgb kCatalogMuted = 0x99D5D2D0;
constexpr QRgb kCatalogRed = 0xFFEF4444;

QLabel *catalogLabel(double size, int weight, QRgb color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(orvaneFont(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, rgba(color));
    label->setPalette(palette);
    return label;
}

QString catalogName(const IntegrationEntryModel &item)
{
    if (item.providerId == QLatin1String("google"))
        return QStringLiteral("Firebase");
    if (item.providerId == QLatin1String("figma"))
        return QStringLiteral("Figma");
    return item.title;
}

QString catalogUserId() { return FirebaseIntegrationAdapter::currentOrvaneUid().value_or(QString()); }

QString catalogFailureText(const std::exception &error)
{
    static const QRegularExpression prefix(QStringLiteral("^(Bad state:\\s*|StateError:\\s*)"));
    QString text = QString::fromUtf8(error.what());
    if (const auto *orvane = dynamic_cast<const OrvaneError *>(&error))
        text = orvane->message();
    return text.remove(prefix);
}

} // namespace

IntegrationsCatalogWidget::IntegrationsCatalogWidget(std::optional<ToolchainOpenProject> project, QWidget *parent)
    : QWidget(parent), m_project(std::move(project))
{
    setObjectName(QStringLiteral("integrationsCatalog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (const IntegrationEntryModel &item : IntegrationRegistryHelper::all()) {
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("integrationRow_") + item.providerId);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 10, 12, 10);
        line->setSpacing(10);
        line->addWidget(new IntegrationProviderIconWidget(item.providerId, 24, row), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *name = catalogLabel(13, 600, OrvaneColors::text, row);
        name->setText(catalogName(item));
        texts->addWidget(name);
        Row entry;
        entry.item = item;
        entry.description = catalogLabel(12, 400, OrvaneColors::mutedText, row);
        entry.description->setWordWrap(true);
        texts->addWidget(entry.description);
        auto *statusLine = new QHBoxLayout;
        statusLine->setSpacing(4);
        entry.dot = catalogLabel(8, 700, kCatalogMuted, row);
        entry.dot->setText(QStringLiteral("\u25cf"));
        statusLine->addWidget(entry.dot);
        entry.status = catalogLabel(12, 500, kCatalogMuted, row);
        statusLine->addWidget(entry.status);
        statusLine->addStretch(1);
        texts->addLayout(statusLine);
        line->addLayout(texts, 1);
        const QString id = item.providerId;
        if (id == QLatin1String("google") || id == QLatin1String("figma")) {
            entry.action = new OrvaneButton(QStringLiteral("Connect"), ThemeHelper::orvaneDialogCancelButtonStyle(), row);
            entry.action->setObjectName(QStringLiteral("integrationAction_") + id);
            connect(entry.action, &QAbstractButton::clicked, this, [this, id] { onAction(id); });
            line->addWidget(entry.action, 0, Qt::AlignVCenter);
        }
        if (id == QLatin1String("google") && m_project) {
            m_menuButton = new OrvaneButton(QString(), ThemeHelper::orvaneDialogCancelButtonStyle(), row);
            m_menuButton->setIconName(QStringLiteral("more_horiz"));
            m_menuButton->setToolTip(QStringLiteral("Firebase actions"));
            m_menuButton->setAccessibleName(QStringLiteral("Firebase actions"));
            connect(m_menuButton, &QAbstractButton::clicked, this, [this] {
                QMenu *menu = buildFirebaseMenu(this);
                menu->setAttribute(Qt::WA_DeleteOnClose);
                menu->popup(m_menuButton->mapToGlobal(QPoint(0, m_menuButton->height())));
            });
            line->addWidget(m_menuButton, 0, Qt::AlignVCenter);
        }
        column->addWidget(row);
        m_rows.append(entry);
    }
    column->addStretch(1);
    connect(&appContainer().read<ControllerIntegration>(), &ChangeNotifier::changed, this, [this] { updateRows(); });
    updateRows();
    QPointer<IntegrationsCatalogWidget> self(this);
    afterFrame(this, [self] {
        if (self)
            spawn(self->reload(), QStringLiteral("IntegrationsCatalogWidget.reload"));
    });
}

const IntegrationsCatalogWidget::Row *IntegrationsCatalogWidget::rowOf(const QString &providerId) const
{
    for (const Row &row : m_rows) {
        if (row.item.providerId == providerId)
            return &row;
    }
    return nullptr;
}

QLabel *IntegrationsCatalogWidget::statusLabel(const QString &providerId) const
{
    const Row *row = rowOf(providerId);
    return row ? row->status : nullptr;
}

QLabel *IntegrationsCatalogWidget::descriptionLabel(const QString &providerId) const
{
    const Row *row = rowOf(providerId);
    return row ? row->description : nullptr;
}

OrvaneButton *IntegrationsCatalogWidget::actionButton(const QString &providerId) const
{
    const Row *row = rowOf(providerId);
    return row ? row->action : nullptr;
}

bool IntegrationsCatalogWidget::signedIn(const QString &providerId) const
{
    const ControllerIntegration &integrations = appContainer().read<ControllerIntegration>();
    if (providerId == QLatin1String("google"))
        return integrations.activeGoogleIdentity().has_value();
    if (providerId == QLatin1String("figma"))
        return integrations.activeFigmaIdentity().has_value();
    return false;
}

bool IntegrationsCatalogWidget::connected(const QString &providerId) const
{
    if (providerId == QLatin1String("figma"))
        return signedIn(providerId);
    if (providerId == QLatin1String("google"))
        return appContainer().read<ControllerIntegration>().hasLinkedFirebase();
    return false;
}

void IntegrationsCatalogWidget::updateRows()
{
    const ControllerIntegration &integrations = appContainer().read<ControllerIntegration>();
    for (const Row &row : m_rows) {
        const QString id = row.item.providerId;
        const bool isSignedIn = signedIn(id);
        const bool isConnected = connected(id);
        const QString status = isConnected ? QStringLiteral("Connected")
                               : isSignedIn ? QStringLiteral("Signed in")
                                            : QStringLiteral("Not connected");
        row.status->setText(status);
        for (QLabel *part : {row.dot, row.status}) {
            QPalette palette = part->palette();
            palette.setColor(QPalette::WindowText, rgba(isConnected || isSignedIn ? kCatalogGreen : kCatalogMuted));
            part->setPalette(palette);
        }
        if (id == QLatin1String("figma")) {
            const std::optional<IntegrationIdentityModel> &active = integrations.activeFigmaIdentity();
            row.description->setText(IntegrationSettingsCopy::figmaSubtitle(
                active ? std::optional<QString>(active->accountLabel) : std::nullopt, isSignedIn));
        } else {
            const std::optional<IntegrationIdentityModel> &active = integrations.activeGoogleIdentity();
            const std::optional<IntegrationBindingModel> &binding = integrations.firebaseBinding();
            row.description->setText(IntegrationSettingsCopy::firebaseSubtitle(
                active ? std::optional<QString>(active->accountLabel) : std::nullopt, isConnected, m_project.has_value(),
                binding ? std::optional<QString>(binding->resourceId) : std::nullopt,
                binding ? binding->resourceName : std::nullopt, isSignedIn));
        }
        if (row.action) {
            const bool out = id == QLatin1String("figma") ? isSignedIn : (isConnected || isSignedIn);
            row.action->setText(out ? QStringLiteral("Disconnect") : QStringLiteral("Connect"));
            ButtonStyle style = ThemeHelper::orvaneDialogCancelButtonStyle();
            row.action->setButtonStyle(style);
            QPalette buttonPalette = row.action->palette();
            buttonPalette.setColor(QPalette::ButtonText, rgba(out ? kCatalogRed : OrvaneColors::text));
            row.action->setPalette(buttonPalette);
        }
    }
}

QMenu *IntegrationsCatalogWidget::buildFirebaseMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->addAction(QStringLiteral("Change project"), this, [this] {
        spawn(connectFirebase(true), QStringLiteral("IntegrationsCatalogWidget.changeProject"));
    });
    menu->addAction(QStringLiteral("Open Firebase console"), this, [] {
        spawn(FirebaseConsoleLauncherHelper::openConsole(), QStringLiteral("IntegrationsCatalogWidget.openConsole"));
    });
    const ControllerIntegration &integrations = appContainer().read<ControllerIntegration>();
    const std::optional<IntegrationIdentityModel> &active = integrations.activeGoogleIdentity();
    const QList<IntegrationIdentityModel> kept =
        IntegrationIdentityVaultHelper::compactIdentitiesByAccountLabel(
            active ? std::optional<QString>(active->identityId) : std::nullopt, integrations.googleIdentities())
            .first;
    if (kept.size() >= 2) {
        menu->addSeparator();
        for (const IntegrationIdentityModel &identity : kept) {
            const QString label = identity.accountLabel.trimmed().isEmpty() ? QStringLiteral("Google account")
                                                                            : identity.accountLabel;
            QAction *item = menu->addAction(label);
            item->setCheckable(true);
            item->setChecked(active && active->identityId == identity.identityId);
            const QString identityId = identity.identityId;
            connect(item, &QAction::triggered, this, [this, identityId] {
                spawn(useIdentity(identityId), QStringLiteral("IntegrationsCatalogWidget.useIdentity"));
            });
        }
    }
    return menu;
}

QCoro::Task<void> IntegrationsCatalogWidget::reload()
{
    const QString uid = catalogUserId().trimmed();
    if (uid.isEmpty())
        co_return;
    QCoro::Task<void> refreshing = appContainer().read<ControllerIntegration>().refresh(uid, m_project);
    co_await std::move(refreshing);
}

void IntegrationsCatalogWidget::showSnack(const QString &text)
{
    OrvaneScaffoldMessenger *host = OrvaneScaffoldMessenger::of(this);
    if (!host)
        return;
    SnackBarRequest request;
    request.content = text;
    request.behavior = SnackBarBehavior::Floating;
    host->hideCurrentSnackBar();
    host->showSnackBar(request);
}

void IntegrationsCatalogWidget::onAction(const QString &providerId)
{
    const bool google = providerId == QLatin1String("google");
    const bool out = google ? (connected(providerId) || signedIn(providerId)) : signedIn(providerId);
    if (google)
        spawn(out ? disconnectFirebase() : connectFirebase(false), QStringLiteral("IntegrationsCatalogWidget.firebase"));
    else
        spawn(out ? disconnectFigma() : connectFigma(), QStringLiteral("IntegrationsCatalogWidget.figma"));
}

QCoro::Task<void> IntegrationsCatalogWidget::connectFirebase(bool forceProjectPicker)
{
    QPointer<IntegrationsCatalogWidget> self(this);
    const std::optional<ToolchainOpenProject> project = m_project;
    QCoro::Task<bool> connecting = appContainer().read<ControllerIntegration>().connectFirebase(
        QPointer<QWidget>(this), forceProjectPicker, catalogUserId(), project);
    co_await std::move(connecting);
    if (!self)
        co_return;
    QCoro::Task<void> reloading = reload();
    co_await std::move(reloading);
}

QCoro::Task<bool> IntegrationsCatalogWidget::confirmDisconnect(QString title, QString message)
{
    ConfirmDialogOptions options;
    options.tone = OrvaneDialogTone::destructive;
    QCoro::Task<bool> asking = showOrvaneConfirmDialog(this, title, message, QStringLiteral("Disconnect"), options);
    const bool confirmed = co_await std::move(asking);
    co_return confirmed;
}

QCoro::Task<void> IntegrationsCatalogWidget::disconnectFirebase()
{
    QPointer<IntegrationsCatalogWidget> self(this);
    const QString message =
        connected(QStringLiteral("google"))
            ? QStringLiteral("Unlink this app and sign out of Firebase on this computer. The Firebase project on Google is "
                             "not deleted.")
            : QStringLiteral("Sign out of this Google account on this computer. Your Firebase project on Google is not "
                             "deleted.");
    QCoro::Task<bool> asking = confirmDisconnect(QStringLiteral("Disconnect Firebase?"), message);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self)
        co_return;
    const std::optional<ToolchainOpenProject> project = m_project;
    bool failed = false;
    try {
        QCoro::Task<void> disconnecting =
            appContainer().read<ControllerIntegration>().disconnectFirebase(catalogUserId(), project);
        co_await std::move(disconnecting);
        if (self) {
            QCoro::Task<void> reloading = reload();
            co_await std::move(reloading);
        }
    } catch (const std::exception &error) {
        log(QStringLiteral("IntegrationsCatalogWidget.disconnectFirebase: ") + QString::fromUtf8(error.what()));
        failed = true;
    }
    if (failed && self)
        showSnack(QStringLiteral("Could not disconnect Firebase."));
}

QCoro::Task<void> IntegrationsCatalogWidget::connectFigma()
{
    QPointer<IntegrationsCatalogWidget> self(this);
    const std::optional<ToolchainOpenProject> project = m_project;
    std::optional<QString> failure;
    bool stored = false;
    try {
        QCoro::Task<bool> connecting = appContainer().read<ControllerIntegration>().connectFigma(catalogUserId(), project);
        stored = co_await std::move(connecting);
    } catch (const std::exception &error) {
        failure = catalogFailureText(error);
    }
    if (!self)
        co_return;
    if (failure) {
        showSnack(*failure);
        co_return;
    }
    if (!stored)
        showSnack(firebaseCancelledFigmaMessage);
    QCoro::Task<void> reloading = reload();
    co_await std::move(reloading);
}

QCoro::Task<void> IntegrationsCatalogWidget::disconnectFigma()
{
    QPointer<IntegrationsCatalogWidget> self(this);
    QCoro::Task<bool> asking =
        confirmDisconnect(QStringLiteral("Disconnect Figma?"),
                          QStringLiteral("Sign out of Figma for cloud agents. Your Figma files are not deleted."));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self)
        co_return;
    const std::optional<ToolchainOpenProject> project = m_project;
    bool failed = false;
    try {
        QCoro::Task<void> disconnecting =
            appContainer().read<ControllerIntegration>().disconnectFigma(catalogUserId(), project);
        co_await std::move(disconnecting);
    } catch (const std::exception &error) {
        log(QStringLiteral("IntegrationsCatalogWidget.disconnectFigma: ") + QString::fromUtf8(error.what()));
        failed = true;
    }
    if (failed && self)
        showSnack(QStringLiteral("Could not disconnect Figma."));
}

QCoro::Task<void> IntegrationsCatalogWidget::useIdentity(QString identityId)
{
    QPointer<IntegrationsCatalogWidget> self(this);
    const QString uid = catalogUserId();
    if (uid.trimmed().isEmpty())
        co_return;
    const std::optional<ToolchainOpenProject> project = m_project;
    QCoro::Task<void> choosing =
        appContainer().read<ControllerIntegration>().setActiveGoogleIdentity(identityId, uid, project);
    co_await std::move(choosing);
    if (!self)
        co_return;
    QCoro::Task<void> reloading = reload();
    co_await std::move(reloading);
}

} // namespace orvane
