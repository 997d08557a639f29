#pragma once

#include "app/roadmap/marketplace_listing_model.h"
#include "app/ui/orvane_dialog_shell.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

class OrvaneButton;
class OrvaneModalRoute;

// One listing in full: its category, licence and search keys. It only shows;
// buying belongs to the hosted marketplace, which this build has switched off.
class MarketplaceListingDetailDialogWidget : public OrvaneDialogShell {
    Q_OBJECT
public:
    MarketplaceListingDetailDialogWidget(const MarketplaceListingModel &listing, OrvaneModalRoute *route,
                                         QWidget *parent = nullptr);

    OrvaneButton *closeActionButton() const { return m_close; }

private:
    QPointer<OrvaneModalRoute> m_route;
    OrvaneButton *m_close = nullptr;
};

// Completes when the dialog closes: false after "Close", none when it was
// dismissed.
QCoro::Task<std::optional<bool>> showMarketplaceListingDetailDialog(QWidget *context, MarketplaceListingModel listing);

} // namespace orvane
