/*
 * Lays out the marketplace page around a controller that holds the filters, the search text and
 * the earnings. The toolbar is built once; everything below it is discarded and built afresh from
 * the controller's state on each rebuild. Filter choices go to the controller, whose change signal
 * leads back to a rebuild, while a resize causes one only when the column count changes. The first
 * show also schedules the page's own removal, and destruction schedules the end of the
 * controller's stream.
 */
#include "app/roadmap/marketplace_view.h"

#include "app/core/after_frame.h"
#include "app/core/app_container.h"
#include "app/core/spawn.h"
#include "app/platform/controller_navigator.h"
#include "app/roadmap/controller_marketplace.h"
#include "app/roadmap/marketplace_cashout_dialog_widget.h"
#include "app/roadmap/marketplace_filter_bar_widget.h"
#include "app/roadmap/marketplace_listing_card_widget.h"
#include "app/roadmap/marketplace_listing_detail_dialog_widget.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dashboard_subview_toolbar.h"
#include "app/ui/orvane_search_text_field.h"
#include "app/ui/orvane_text_controller.h"
#include "app/ui/theme_helper.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace orvane {

MarketplaceView::MarketplaceView(QWidget *parent)
    : QWidget(parent), m_controller(appContainer().read<ControllerMarketplace>())
{
    setObjectName(QStringLiteral("MarketplaceView"));
    // A child widget fills itself with its palette's Window colour only when this is on.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, rgba(OrvaneColors::baseSurface));
    setPalette(pal);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    m_searchText = new OrvaneTextController(QString(), this);
    auto *search = new OrvaneSearchTextField(m_searchText, QStringLiteral("Search name or keys…"), this);
    search->setFieldWidth(220);
    connect(search, &OrvaneSearchTextField::changed, this, [this](const QString &text) {
        // The direct rebuild refreshes the list whether or not the setter raises the change
        // signal.
        m_controller.setSearchQuery(text);
        rebuild();
    });
    m_earnings = new QLabel(this);
    m_earnings->setToolTip(QStringLiteral("Available earnings"));
    m_earnings->setStyleSheet(QStringLiteral("color: #FBB03A;"));
    auto *cashOut = new OrvaneButton(QStringLiteral("Cash out"), ThemeHelper::orvaneOutlinedButtonStyle(), this);
    cashOut->setIconName(QStringLiteral("payments"));
    connect(cashOut, &QAbstractButton::clicked, this, [this] {
        spawn(showMarketplaceCashoutDialog(this), QStringLiteral("MarketplaceView.cashOut"));
    });
    outer->addWidget(new OrvaneDashboardSubviewToolbar(
        [this] { appContainer().read<ControllerNavigator>().popView(this); }, nullptr,
        QList<QWidget *>{search, m_earnings, cashOut}, this));

    m_body = new QVBoxLayout;
    m_body->setContentsMargins(32, 24, 32, 32);
    outer->addLayout(m_body, 1);
    connect(&m_controller, &ChangeNotifier::changed, this, &MarketplaceView::rebuild);
    // This comes last because rebuilding writes to the earnings label and both measures and fills
    // the body layout. The width is still provisional here; a later resize corrects the column
    // count.
    rebuild();
}

MarketplaceView::~MarketplaceView()
{
    QPointer<ControllerMarketplace> controller(&m_controller);
    // The cancel runs from the event loop, after this view is gone, so signals it raises no longer
    // reach the view. The lambda holds only the guarded controller pointer, never this, and does
    // nothing if the controller was destroyed first.
    QTimer::singleShot(0, qApp, [controller] {
        if (controller)
            controller->cancelStream();
    });
}

void MarketplaceView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget can be shown more than once; the flag is never cleared, so one view schedules a
    // single pop.
    if (m_popScheduled)
        return;
    m_popScheduled = true;
    QPointer<MarketplaceView> self(this);
    afterFrame(this, [self] {
        if (self)
            appContainer().read<ControllerNavigator>().popView(self);
    });
}

void MarketplaceView::rebuild()
{
    m_earnings->setText(QStringLiteral("$") + QString::number(m_controller.marketplaceEarningsUsd(), 'f', 2));
    if (m_content) {
        // A filter tap can lead here from inside a widget of the old content, so its deletion
        // waits for the event loop. Hiding frees its space in the layout at once. The count label
        // goes with it, so a pointer from countLabel() must not be kept across a rebuild.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    MarketplaceFilterBarWidget::Actions actions;
    actions.licenceChosen = [this](MarketplaceExclusiveFilter filter) { m_controller.setExclusiveFilter(filter); };
    actions.typeChosen = [this](MarketplaceCatalogFilter filter) { m_controller.setCatalogFilter(filter); };
    actions.categoryChosen = [this](const std::optional<QString> &id) { m_controller.setCategoryId(id); };
    column->addWidget(new MarketplaceFilterBarWidget(m_controller.exclusiveFilter(), m_controller.catalogFilter(),
                                                     m_controller.categoryId(), actions, m_content));
    const QList<MarketplaceListingModel> listings = m_controller._filteredListings();
    const int count = int(listings.size());
    m_count = new QLabel(QString::number(count) + QStringLiteral(" project") + (count == 1 ? QString() : QStringLiteral("s")),
                         m_content);
    m_count->setObjectName(QStringLiteral("MarketplaceCount"));
    column->addWidget(m_count);
    // Zero tells the resize handler that there is no grid to lay out again.
    m_gridColumns = 0;
    if (listings.isEmpty()) {
        auto *empty = new QLabel(QStringLiteral("No listings match your filters."), m_content);
        empty->setAlignment(Qt::AlignCenter);
        column->addWidget(empty, 1);
    } else {
        m_gridColumns = MarketplaceListingCardWidget::columnsForWidth(gridWidth());
        auto *grid = new QGridLayout;
        grid->setSpacing(MarketplaceListingCardWidget::kSpacing);
        for (int i = 0; i < count; ++i) {
            // The card's action needs its own copy, since the list ends with this method and the
            // tap comes later.
            const MarketplaceListingModel listing = listings.at(i);
            QPointer<MarketplaceView> self(this);
            auto *card = new MarketplaceListingCardWidget(
                listing,
                [self, listing] {
                    if (self)
                        spawn(showMarketplaceListingDetailDialog(self, listing),
                              QStringLiteral("MarketplaceView.listingDetail"));
                },
                m_content);
            // Cards fill row by row: with 3 columns, index 4 lands in row 1, column 1.
            grid->addWidget(card, i / m_gridColumns, i % m_gridColumns);
        }
        for (int c = 0; c < m_gridColumns; ++c)
            grid->setColumnStretch(c, 1);
        column->addLayout(grid);
        column->addStretch(1);
    }
    m_body->addWidget(m_content);
}

int MarketplaceView::gridWidth() const
{
    // A page 1064 wide leaves 1000 between its side margins of 32, which makes 4 columns.
    const QMargins margins = m_body->contentsMargins();
    return width() - margins.left() - margins.right();
}

void MarketplaceView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The zero check must come first: it also covers a resize before the body layout exists, which
    // gridWidth() reads. Four columns hold for grid widths from 993 to 1328, so resizing within
    // that range keeps the present cards.
    if (m_gridColumns > 0 && MarketplaceListingCardWidget::columnsForWidth(gridWidth()) != m_gridColumns)
        rebuild();
}

} // namespace orvane
