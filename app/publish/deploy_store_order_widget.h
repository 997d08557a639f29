/*
 * Declares the widget behind the store order page, which keeps the whole selection, the current
 * step and the busy flag in its own members. The setters, the step calls and payment are public,
 * next to accessors for the buttons and the body, so other code can drive the page and read it
 * back. Prices are handed out as a DeployStoreQuote and have no member of their own here.
 */
#pragma once

#include "app/billing/billing_period.h"
#include "app/project/project_model.h"
#include "app/publish/deploy_store_pricing_helper.h"

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace orvane {

class OrvaneButton;
class OrvaneTextController;
class OrvaneTextField;

// The Stores page: choose platforms, then stores, then review the fees and
// pay. Nothing of the order is stored; leaving the page discards it.
class DeployStoreOrderWidget : public QWidget {
    Q_OBJECT
public:
    explicit DeployStoreOrderWidget(const ProjectModel &project, QWidget *parent = nullptr);

    int step() const { return m_step; }
    bool isBusy() const { return m_busy; }
    // May be empty, so test it before reading a total.
    std::optional<DeployStoreQuote> quote() const;
    bool canPay() const;
    bool canAdvanceFromStep(int step) const;
    // The stores offered for the chosen platforms, sorted by label.
    QList<DeployStoreChannel> availableChannels() const;

    void togglePlatform(DeployTargetPlatform platform);
    void toggleChannel(DeployStoreChannel channel);
    void setAccountMode(DeployStoreAccountMode mode);
    void setIncludeMaintenance(bool include);
    void setMaintenancePeriod(BillingPeriod period);
    void goToStep(int step);

    OrvaneButton *backButton() const { return m_back; }
    OrvaneButton *continueButton() const { return m_continue; }
    OrvaneButton *payButton() const { return m_pay; }
    OrvaneTextField *credentialsField() const { return m_credentialsField; }
    QWidget *body() const { return m_body; }
    // Runs a scheduled redraw now; tests call it after a change.
    void flushRebuild();

    // A QCoro task starts running when it is called and goes on after its first suspension even if
    // the caller drops the returned Task.
    QCoro::Task<void> payAndCheckout();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    bool premiumSupportAbsorbsMaintenance() const;
    bool credentialsProvided() const;
    bool hasStoreForEveryPlatform() const;
    void scheduleRebuild();
    void rebuild();
    void refreshButtons();
    QWidget *buildIndicator();
    QWidget *buildTotalStrip(const DeployStoreQuote &quote);
    QWidget *buildPlatforms();
    QWidget *buildStores();
    QWidget *buildReview();

    ProjectModel m_project;
    int m_step = 0;
    QList<DeployTargetPlatform> m_platforms;
    // DeployStorePricingHelper::quote() sorts its own copy, so the order kept here does not change
    // a price. A channel listed twice would be charged twice there.
    QList<DeployStoreChannel> m_channels;
    bool m_includeMaintenance = true;
    // DeployStorePricingHelper::quote() reads the period just when maintenance is included.
    BillingPeriod m_maintenancePeriod = BillingPeriod::monthly;
    // This default carries a setup fee of 99 for each store.
    DeployStoreAccountMode m_accountMode = DeployStoreAccountMode::createNew;
    bool m_busy = false;
    bool m_rebuildScheduled = false;
    int m_platformColumns = 0;

    // This pointer and the others below without an initialiser hold no usable value until the
    // constructor sets them.
    QVBoxLayout *m_column;
    QWidget *m_indicator = nullptr;
    QWidget *m_strip = nullptr;
    QWidget *m_body = nullptr;
    OrvaneButton *m_back;
    OrvaneButton *m_continue;
    OrvaneButton *m_pay;
    OrvaneTextController *m_credentials;
    OrvaneTextField *m_credentialsField;
    QWidget *m_credentialsBox;
};

} // namespace orvane
