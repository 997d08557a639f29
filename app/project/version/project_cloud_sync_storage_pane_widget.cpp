/*
 * Lays out a project's version storage as two boxes side by side: cap, use and fill bar on the
 * left, the offer of more on the right. The text and colours are worked out once in the
 * constructor from the widget's own copy of the project and byte count, so new figures need a new
 * pane. Remaining room, the full state and the bar's fraction are derived from the same cap and
 * use. The purchase itself is left to the callback given at construction, which the button reaches
 * through _openBuy().
 */
#include "app/project/version/project_cloud_sync_storage_pane_widget.h"

#include "app/billing/billing_period.h"
#include "app/billing/storage_bundle_pricing_helper.h"
#include "app/project/version/cloud_sync_panel_box.h"
#include "app/project/version/project_cloud_sync_storage_meter_chip_widget.h"
#include "app/billing/hosting_quota_helper.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/theme_helper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace orvane {

namespace {

// Plain text format keeps the string from being read as markup. The colour is pasted into a style
// sheet, so hex and rgba() forms both work, and a later setStyleSheet() on the label replaces it.
QLabel *storagePaneLabel(const QString &text, const char *name, int pixelSize, bool bold, const QString &color,
                         QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    return label;
}

// The 8-high fill bar under the use line.
class StoragePaneBar : public QWidget {
public:
    // The fraction is used as given, so the caller must keep it within 0..1; buildProjectBox()
    // gets it from cloudSyncStorageFillFraction(), which clamps it.
    StoragePaneBar(double fraction, QColor color, QWidget *parent) : QWidget(parent), m_fraction(fraction), m_color(color)
    {
        setObjectName(QStringLiteral("storageBar"));
        setFixedHeight(8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(0x33FFFFFF));
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
        // At zero only the pale track is drawn.
        if (m_fraction > 0) {
            painter.setBrush(m_color);
            painter.drawRoundedRect(QRectF(0, 0, width() * m_fraction, height()), 4, 4);
        }
    }

private:
    double m_fraction;
    QColor m_color;
};

} // namespace

ProjectCloudSyncStoragePaneWidget::ProjectCloudSyncStoragePaneWidget(const ProjectModel &project, qint64 usedBytes,
                                                                     OpenBuy openBuy, QWidget *parent)
    : QWidget(parent), m_project(project), m_usedBytes(usedBytes), m_openBuy(std::move(openBuy))
{
    setObjectName(QStringLiteral("storagePane"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Stretch factors share the width 5 to 4 as far as the contents allow: 912 pixels less the
    // spacing of 12 leaves 900, split into 500 and 400.
    layout->addWidget(buildProjectBox(), 5);
    layout->addWidget(buildAddBox(), 4);
}

bool ProjectCloudSyncStoragePaneWidget::isFull() const
{
    // Use equal to the cap already counts as full. This is the same subtraction as in roomText(),
    // so the flag and the text agree.
    return StorageBundlePricingHelper::gitMaxBytes(m_project.gitStorageGb) - m_usedBytes <= 0;
}

QString ProjectCloudSyncStoragePaneWidget::roomText() const
{
    // A cap of 5 GB with 2 GB used leaves 3 GB. Use beyond the cap makes this negative, which
    // reads "Full" rather than a negative size.
    const qint64 room = StorageBundlePricingHelper::gitMaxBytes(m_project.gitStorageGb) - m_usedBytes;
    if (room > 0)
        return HostingQuotaHelper::formatBytes(room) + QStringLiteral(" left");
    return QStringLiteral("Full");
}

QWidget *ProjectCloudSyncStoragePaneWidget::buildProjectBox()
{
    const qint64 gb = m_project.gitStorageGb;
    // Less than 1 GB bought means the project has just the included allowance; this picks both the
    // note under the cap and the box's subtitle.
    const bool included = gb < 1;
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(8);
    layout->addWidget(storagePaneLabel(StorageBundlePricingHelper::gitCapLabel(gb), "capLabel", 28, true,
                                       QStringLiteral("#F2F2F2"), content));
    layout->addWidget(storagePaneLabel(included
                                           ? QStringLiteral("Included with every project. Buy gigabytes when you need more.")
                                           : QStringLiteral("Billed monthly on this project. You can add more, not less."),
                                       "capNote", 13, false, QStringLiteral("rgba(213,210,208,0.8)"), content));
    // The stretch pushes the use line and the bar to the bottom of the box.
    layout->addStretch(1);

    auto *useRow = new QHBoxLayout;
    useRow->addWidget(storagePaneLabel(HostingQuotaHelper::formatBytes(m_usedBytes) + QStringLiteral(" used"),
                                       "usedText", 13, false, QStringLiteral("#F2F2F2"), content));
    useRow->addStretch(1);
    // One flag drives the bold type and colour of the room text and the colour of the bar, so they
    // switch together.
    const bool full = isFull();
    useRow->addWidget(storagePaneLabel(roomText(), "roomText", 13, full,
                                       full ? QStringLiteral("#F7951F") : QStringLiteral("rgba(213,210,208,0.6)"),
                                       content));
    layout->addLayout(useRow);
    // Clamping stops the bar at full width when more is stored than the cap allows.
    const double fraction = cloudSyncStorageFillFraction(m_usedBytes, StorageBundlePricingHelper::gitMaxBytes(gb));
    layout->addWidget(new StoragePaneBar(fraction, full ? rgba(OrvaneColors::amber) : rgba(OrvaneColors::accent),
                                         content));

    auto *box = new CloudSyncPanelBox(QStringLiteral("On this project"),
                                      included ? QStringLiteral("200 MB included")
                                               : QStringLiteral("Purchased for this project"),
                                      content);
    box->setObjectName(QStringLiteral("projectStorageBox"));
    return box;
}

QWidget *ProjectCloudSyncStoragePaneWidget::buildAddBox()
{
    const qint64 gb = m_project.gitStorageGb;
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(8);
    // With 0 GB bought the heading names the first size, 1 GB; with 3 GB it offers gigabytes on
    // top of the current cap.
    const QString heading = gb < 1 ? QStringLiteral("Next size is 1 GB.")
                                   : QStringLiteral("Add whole gigabytes on top of ")
                                         + StorageBundlePricingHelper::gitCapLabel(gb) + QStringLiteral(".");
    layout->addWidget(storagePaneLabel(heading, "addHeading", 15, true, QStringLiteral("#F2F2F2"), content));
    layout->addWidget(storagePaneLabel(
        QStringLiteral("Billed monthly on this project. Versions you save count toward this cap."), "addNote", 13,
        false, QStringLiteral("rgba(213,210,208,0.8)"), content));
    auto *notice = storagePaneLabel(QStringLiteral("\u2191  Storage only goes up. After you buy more, you cannot go back."),
                                    "onlyUpNotice", 12, false, QStringLiteral("#F26623"), content);
    // This replaces the sheet set by storagePaneLabel(), so the text colour has to be repeated
    // here.
    notice->setStyleSheet(QStringLiteral("color: #F26623; background: rgba(242,102,35,0.12); border-radius: 8px;"
                                         " padding: 8px;"));
    layout->addWidget(notice);
    layout->addStretch(1);
    auto *button = new OrvaneButton(QStringLiteral("Add storage"), ThemeHelper::orvaneFilledButtonStyle(), content);
    button->setObjectName(QStringLiteral("addStorageButton"));
    button->setIconName(QStringLiteral("add"));
    // With the pane as context object, the connection ends when the pane is destroyed and the
    // lambda never runs on a dead one.
    connect(button, &QAbstractButton::clicked, this, [this] { _openBuy(); });
    layout->addWidget(button);

    // The price comes from this class's pricePerGbUsd, while the purchase dialog reads gitUsdPerGb
    // from the pricing helper. The two have to agree, or the pane and the checkout would show
    // different prices.
    auto *box = new CloudSyncPanelBox(QStringLiteral("Add storage"),
                                      BillingConstantsHelper::formatUsd(pricePerGbUsd) + QStringLiteral(" per GB / month"),
                                      content);
    box->setObjectName(QStringLiteral("addStorageBox"));
    return box;
}

void ProjectCloudSyncStoragePaneWidget::_openBuy()
{
    // Without a callback the button does nothing. Otherwise the pane passes itself as the context,
    // along with the figures it was built from.
    if (m_openBuy)
        m_openBuy(this, m_project, m_usedBytes);
}

} // namespace orvane
