#pragma once

#include "app/project/project_model.h"
#include "app/publish/publish_section_card_widget.h"
#include "app/publish/site_domain_entry_model.h"

#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace orvane {

class OrvaneButton;
class OrvaneOptionChip;
class PublishBuyDomainPageWidget;
class PublishConnectDomainPageWidget;
class PublishSectionCardWidget;

// The Domains page: every host name serving the site (one expandable into its
// DNS records, purchase state or transfer), the account's other names, and
// the two ways of adding a domain.
class PublishDomainsPageWidget : public QWidget {
    Q_OBJECT
public:
    enum class AddMode { buy, own };

    PublishDomainsPageWidget(const ProjectModel &project, std::function<void()> onSiteTab, QWidget *parent = nullptr);

    bool isAdding() const { return m_adding; }
    AddMode addMode() const { return m_addMode; }
    const std::optional<QString> &expandedHost() const { return m_expandedHost; }
    QWidget *siteCard() const;
    QWidget *accountPanel() const { return m_account; }
    PublishBuyDomainPageWidget *buyPanel() const { return m_buy; }
    PublishConnectDomainPageWidget *connectPanel() const { return m_connect; }
    QWidget *planRequiredCard() const { return m_planRequired; }

    void toggleExpanded(const QString &host);
    void setAdding(bool adding);
    void setAddMode(AddMode mode);
    // The state after a purchase: the add panels close on the bought name.
    void onDomainPurchased();
    // Runs a scheduled redraw now; tests call it after a change.
    void flushRedraw();

private:
    void scheduleRedraw();
    void redraw();
    QWidget *buildList();
    QWidget *buildRow(const SiteDomainEntryModel &entry);
    QWidget *buildDetail(const SiteDomainEntryModel &entry);
    QWidget *buildAccountPanel();
    void refreshAddControls();
    QCoro::Task<void> removeHost(QString host);
    QCoro::Task<void> unlinkName(QString name);
    QCoro::Task<void> attach(QString domain, bool linked);

    ProjectModel m_project;
    std::function<void()> m_onSiteTab;
    AddMode m_addMode = AddMode::own;
    bool m_adding = false;
    std::optional<QString> m_expandedHost;
    QSet<QString> m_working;
    bool m_redrawScheduled = false;
    QString m_drawnKey;

    QVBoxLayout *m_column;
    QWidget *m_list = nullptr;
    QWidget *m_account = nullptr;
    OrvaneButton *m_add;
    OrvaneButton *m_cancel;
    QWidget *m_chips;
    OrvaneOptionChip *m_ownChip;
    OrvaneOptionChip *m_buyChip;
    PublishConnectDomainPageWidget *m_connect = nullptr;
    PublishSectionCardWidget *m_planRequired = nullptr;
    PublishBuyDomainPageWidget *m_buy = nullptr;
};

} // namespace orvane
