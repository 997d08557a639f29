/*
 * Puts the content in a row inset on the left and hands that row to the desktop toolbar chrome.
 */
#include "app/ui/orvane_toolbar_band.h"

#include "app/platform/orvane_desktop_chrome.h"

#include <QHBoxLayout>

namespace orvane {

OrvaneToolbarBand::OrvaneToolbarBand(QWidget *content, QWidget *parent) : QWidget(parent)
{
    auto *inset = new QWidget;
    auto *row = new QHBoxLayout(inset);
    row->setContentsMargins(12, 0, 0, 0);
    row->setSpacing(0);
    // Null content leaves the row empty; otherwise the stretch gives it the remaining width.
    if (content)
        row->addWidget(content, 1);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new OrvaneDesktopToolbarChrome(inset, QColor::fromRgba(kBandColor)));
}

} // namespace orvane
