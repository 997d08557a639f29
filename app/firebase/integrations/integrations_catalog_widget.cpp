#include "app/firebase/integrations/integrations_catalog_widget.h"

#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/firebase/integrations/controller_integration.h"
#include "app/firebase/integrations/firebase_toolbar_action_helper.h"
#include "app/firebase/integrations/integration_registry_helper.h"
#include "app/ui/theme_values.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/theme_helper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

namespace {

QLabel *integrationsCatalogLabel(const QString &text, double size, int weight, QRgb color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(orvaneFont(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, rgba(color));
    label->setPalette(palette);
    return label;
}

} // namespace

IntegrationsCatalogWidget::IntegrationsCatalogWidget(std::optional<QString> projectId, QWidget *parent)
    : QWidget(parent), m_projectId(std::move(projectId))
{
    setObjectName(QStringLiteral("integrationsCatalog"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (const IntegrationCatalogEntry &entry : IntegrationRegistryHelper::all()) {
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("integrationRow_") + entry.id);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 10, 12, 10);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(integrationsCatalogLabel(entry.displayName, 13, 600, OrvaneColors::text, row));
        const bool figma = entry.id == QStringLiteral("figma");
        const QString hint = figma ? QStringLiteral("Sign in so the cloud agent can read and write Figma files")
                                   : QStringLiteral("Sign in with Google to use Firebase");
        QLabel *hintLabel = integrationsCatalogLabel(hint, 12, 400, OrvaneColors::mutedText, row);
        hintLabel->setWordWrap(true);
        texts->addWidget(hintLabel);
        QLabel *status = integrationsCatalogLabel(QString(), 12, 500, OrvaneColors::faintText, row);
        texts->addWidget(status);
        line->addLayout(texts, 1);
        auto *action = new OrvaneButton(QStringLiteral("Connect"), ThemeHelper::orvaneOutlinedButtonStyle(), row);
        const QString id = entry.id;
        connect(action, &OrvaneButton::clicked, this, [this, id] { onConnect(id); });
        line->addWidget(action, 0, Qt::AlignVCenter);
        column->addWidget(row);
        m_status.append({entry.id, status});
        m_actions.append({entry.id, action});
    }
    column->addStretch(1);
    connect(&appContainer().read<ControllerIntegration>(), &ChangeNotifier::changed, this, [this] { refresh(); });
    refresh();
}

QLabel *IntegrationsCatalogWidget::statusLabel(const QString &integrationId) const
{
    for (const auto &entry : m_status)
        if (entry.first == integrationId)
            return entry.second;
    return nullptr;
}

OrvaneButton *IntegrationsCatalogWidget::actionButton(const QString &integrationId) const
{
    for (const auto &entry : m_actions)
        if (entry.first == integrationId)
            return entry.second;
    return nullptr;
}

void IntegrationsCatalogWidget::refresh()
{
    const ControllerIntegration &integrations = appContainer().read<ControllerIntegration>();
    for (const auto &[id, label] : m_status) {
        QString status = QStringLiteral("Not connected");
        if (id == QStringLiteral("google")) {
            if (m_projectId && integrations.hasLinkedFirebase()) {
                const IntegrationBindingModel &binding = *integrations.firebaseBinding();
                status = QStringLiteral("Connected · ") + binding.resourceName.value_or(binding.resourceId);
            } else if (!integrations.googleIdentities().isEmpty()) {
                status = QStringLiteral("Signed in");
            }
        } else if (!integrations.figmaIdentities().isEmpty()) {
            status = QStringLiteral("Signed in");
        }
        label->setText(status);
    }
}

void IntegrationsCatalogWidget::onConnect(const QString &integrationId)
{
    if (integrationId == QStringLiteral("google") && m_projectId) {
        spawn(FirebaseToolbarActionHelper::handleTap(QPointer<QWidget>(this), *m_projectId),
              QStringLiteral("IntegrationsCatalogWidget.connectFirebase"));
        return;
    }
    OrvaneScaffoldMessenger *host = OrvaneScaffoldMessenger::of(this);
    if (!host)
        return;
    SnackBarRequest request;
    request.content = integrationId == QStringLiteral("google")
                          ? FirebaseToolbarActionHelper::notConfiguredMessage()
                          : QStringLiteral("Figma is not configured on this installation.");
    request.behavior = SnackBarBehavior::Floating;
    host->hideCurrentSnackBar();
    host->showSnackBar(request);
}

} // namespace orvane
