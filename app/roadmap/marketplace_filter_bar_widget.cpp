/*
 * Lays out the marketplace filters: a row of licence and type chips above a category box. The
 * current choices come in through the constructor and set what is selected; a user's choice goes
 * out through the callbacks in m_actions, and the bar stores none of the choices itself. The type
 * also decides which categories the box offers.
 */
#include "app/roadmap/marketplace_filter_bar_widget.h"

#include "app/roadmap/controller_marketplace.h"
#include "app/ui/orvane_option_chip.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace orvane {

namespace {

// Builds one captioned row of chips for any enum. The chip whose value equals current is drawn
// selected, and each chip reports its own value when chosen.
template<typename Value>
QWidget *marketplaceChipGroup(const QString &caption, const QList<std::pair<QString, Value>> &options, Value current,
                              std::function<void(Value)> chosen, QWidget *parent)
{
    auto *group = new QWidget(parent);
    auto *row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new QLabel(caption, group));
    for (const auto &[label, value] : options) {
        OrvaneOptionChip::Options chip;
        chip.label = label;
        chip.selected = value == current;
        // A plain copy, because C++17 does not allow a lambda to capture a structured binding. The
        // callback is captured by value as well, since the parameter is gone once this function
        // returns.
        const Value reported = value;
        row->addWidget(new OrvaneOptionChip(chip, [chosen, reported] { chosen(reported); }, group));
    }
    return group;
}

} // namespace

MarketplaceFilterBarWidget::MarketplaceFilterBarWidget(MarketplaceExclusiveFilter licence, MarketplaceCatalogFilter type,
                                                       const std::optional<QString> &categoryId, Actions actions,
                                                       QWidget *parent)
    : QWidget(parent), m_actions(std::move(actions))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    chips->addWidget(marketplaceChipGroup<MarketplaceExclusiveFilter>(
        QStringLiteral("License"),
        {{QStringLiteral("All"), MarketplaceExclusiveFilter::all},
         {QStringLiteral("Exclusive"), MarketplaceExclusiveFilter::exclusive},
         {QStringLiteral("Multi-license"), MarketplaceExclusiveFilter::multiLicense}},
        licence, m_actions.licenceChosen, this));
    chips->addWidget(marketplaceChipGroup<MarketplaceCatalogFilter>(
        QStringLiteral("Type"),
        {{QStringLiteral("All"), MarketplaceCatalogFilter::all},
         {QStringLiteral("Apps"), MarketplaceCatalogFilter::app},
         {QStringLiteral("Games"), MarketplaceCatalogFilter::game},
         {QStringLiteral("Static Web"), MarketplaceCatalogFilter::web}},
        type, m_actions.typeChosen, this));
    // Takes up the spare width, so the chip groups stay together at the left.
    chips->addStretch(1);
    column->addLayout(chips);

    auto *categoryRow = new QHBoxLayout;
    categoryRow->addWidget(new QLabel(QStringLiteral("Category"), this));
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("MarketplaceCategory"));
    // The invalid QVariant marks "no category" and is told apart from a real id by isValid()
    // below.
    m_category->addItem(QStringLiteral("All categories"), QVariant());
    for (const MarketplaceCategory &category : ControllerMarketplace::categoriesForFilter(type))
        m_category->addItem(category.label, category.id);
    // findData() gives -1 for an id the offered list lacks. If "game_word" is still chosen while
    // the type lists only web categories, the box shows "All categories" at index 0.
    const int shown = categoryId ? m_category->findData(*categoryId) : -1;
    m_category->setCurrentIndex(shown < 0 ? 0 : shown);
    // activated fires only when the user picks an entry, so setting the index in code above does
    // not come back as a choice.
    connect(m_category, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_category->itemData(index);
        if (m_actions.categoryChosen)
            m_actions.categoryChosen(id.isValid() ? std::optional<QString>(id.toString()) : std::nullopt);
    });
    categoryRow->addWidget(m_category, 1);
    column->addLayout(categoryRow);
}

// The limit follows the bar's own width, not the window's: at 640 the box stops at 300 pixels, at
// 639 it may fill the row. It is set again on each resize, so it is also lifted when the bar gets
// narrower.
void MarketplaceFilterBarWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // 300 pixels on a wide bar, else the bar's width.
    m_category->setMaximumWidth(width() >= 640 ? 300 : QWIDGETSIZE_MAX);
}

} // namespace orvane
