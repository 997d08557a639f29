/*
 * Shows a listing in a dialog shell and turns the way it closes into an awaitable result. The
 * shell options, with an empty content widget and the Close button, are built before the base
 * class is; the constructor then reads both back to fill the one and connect the other. Close pops
 * the route with false, and the waiting coroutine unwraps that value.
 */
#include "app/roadmap/marketplace_listing_detail_dialog_widget.h"

#include "app/roadmap/marketplace_listing_card_widget.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/theme_helper.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

namespace {

OrvaneDialogShellOptions listingShellOptions(const MarketplaceListingModel &listing)
{
    OrvaneDialogShellOptions options;
    options.title = listing.title;
    options.subtitle = MarketplaceListingCardWidget::categoryLabel(listing.categoryId);
    options.icon = QStringLiteral("storefront");
    options.maxWidth = 480;
    options.content = new QWidget;
    options.actions = QList<QWidget *>{new OrvaneButton(QStringLiteral("Close"), ThemeHelper::orvaneOutlinedButtonStyle())};
    return options;
}

QLabel *listingDetailLine(const QString &caption, const QString &value, QWidget *parent)
{
    auto *label = new QLabel(caption + QStringLiteral(": ") + value, parent);
    // QLabel guesses the format by default, so listing text that looks like markup would be
    // rendered; plain text shows it literally.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

MarketplaceListingDetailDialogWidget::MarketplaceListingDetailDialogWidget(const MarketplaceListingModel &listing,
                                                                           OrvaneModalRoute *route, QWidget *parent)
    : OrvaneDialogShell(listingShellOptions(listing), parent), m_route(route)
{
    setObjectName(QStringLiteral("MarketplaceListingDetailDialog"));
    // Close must stay the first action in the options, since this lookup goes by position.
    m_close = qobject_cast<OrvaneButton *>(options().actions->first());
    QWidget *content = options().content;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(listingDetailLine(QStringLiteral("License"), MarketplaceListingCardWidget::licenceLabel(listing), content));
    const QString keys = listing.searchKeys.isEmpty() ? QStringLiteral("None") : listing.searchKeys.join(QStringLiteral(", "));
    column->addWidget(listingDetailLine(QStringLiteral("Keys"), keys, content));
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        // The route is held by a guarded pointer, so a click after it has been destroyed does
        // nothing.
        if (m_route)
            m_route->pop(QVariant(false));
    });
}

// The listing is taken by value because the coroutine can resume after its caller's arguments are
// gone; the builder holds its own copy.
QCoro::Task<std::optional<bool>> showMarketplaceListingDetailDialog(QWidget *context, MarketplaceListingModel listing)
{
    const DialogBuilder builder = [listing](OrvaneModalRoute *route) -> QWidget * {
        return new MarketplaceListingDetailDialogWidget(listing, route);
    };
    const std::optional<QVariant> result = co_await showAppDialog(context, builder);
    if (!result)
        co_return std::nullopt;
    co_return result->toBool();
}

} // namespace orvane
