#pragma once

#include <QWidget>

#include <optional>

class QLabel;

namespace orvane {

class OrvaneButton;

// The integrations of the settings: one row per integration of the registry
// with its status and its connect action. Without a service client on this
// installation a connect says so instead of pretending to sign in.
class IntegrationsCatalogWidget : public QWidget {
    Q_OBJECT
public:
    // The project by its id; none outside a project.
    explicit IntegrationsCatalogWidget(std::optional<QString> projectId, QWidget *parent = nullptr);

    QLabel *statusLabel(const QString &integrationId) const;
    OrvaneButton *actionButton(const QString &integrationId) const;

private:
    void refresh();
    void onConnect(const QString &integrationId);

    std::optional<QString> m_projectId;
    QList<std::pair<QString, QLabel *>> m_status;
    QList<std::pair<QString, OrvaneButton *>> m_actions;
};

} // namespace orvane
