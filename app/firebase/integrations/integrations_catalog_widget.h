#pragma once

#include "app/firebase/integrations/integration_registry_helper.h"
#include "app/toolchain/toolchain_ide_port.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QMenu;

namespace orvane {

class OrvaneButton;

// The integrations of the settings: one row per catalogue entry (Firebase,
// then Figma) with its icon, name, state, status and actions. Everything it
// shows comes from the integrations controller, reloaded after the first
// frame and after every action.
class IntegrationsCatalogWidget : public QWidget {
    Q_OBJECT
public:
    static inline const QString firebaseCancelledFigmaMessage = QStringLiteral("Figma sign-in was cancelled.");

    explicit IntegrationsCatalogWidget(std::optional<ToolchainOpenProject> project, QWidget *parent = nullptr);

    QLabel *statusLabel(const QString &providerId) const;
    QLabel *descriptionLabel(const QString &providerId) const;
    OrvaneButton *actionButton(const QString &providerId) const;
    // Firebase's menu button; none without a project.
    OrvaneButton *menuButton() const { return m_menuButton; }
    // The Firebase menu as it would open now.
    QMenu *buildFirebaseMenu(QWidget *parent);
    // Ends when the controller's refresh ends; nothing without a user.
    QCoro::Task<void> reload();

private:
    struct Row {
        IntegrationEntryModel item;
        QLabel *description = nullptr;
        QLabel *dot = nullptr;
        QLabel *status = nullptr;
        OrvaneButton *action = nullptr;
    };

    void updateRows();
    const Row *rowOf(const QString &providerId) const;
    bool signedIn(const QString &providerId) const;
    bool connected(const QString &providerId) const;
    void showSnack(const QString &text);
    void onAction(const QString &providerId);
    QCoro::Task<void> connectFirebase(bool forceProjectPicker);
    // The destructive confirmation of both disconnects.
    QCoro::Task<bool> confirmDisconnect(QString title, QString message);
    QCoro::Task<void> disconnectFirebase();
    QCoro::Task<void> connectFigma();
    QCoro::Task<void> disconnectFigma();
    QCoro::Task<void> useIdentity(QString identityId);

    std::optional<ToolchainOpenProject> m_project;
    QList<Row> m_rows;
    OrvaneButton *m_menuButton = nullptr;
};

} // namespace orvane
