/*
 * A toolbar chip that opens the live hosted preview in an external browser and is hidden while
 * that is not possible. Each change of the debug controller runs follow(), which asks
 * PreviewRunHelper whether to show it; a click spawns the controller's open task.
 */
#include "app/ide/preview/preview_open_in_browser_button.h"

#include "app/core/spawn.h"
#include "app/ide/controller_debug.h"
#include "app/ide/preview/preview_run_helper.h"
#include "app/ide/workbench/ide_native_cursor_region.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_toolbar_lone_chip.h"

#include <QHBoxLayout>
#include <QLabel>

namespace orvane {

PreviewOpenInBrowserButton::PreviewOpenInBrowserButton(ControllerDebug *debug, QWidget *parent)
    : QWidget(parent), m_debug(debug)
{
    auto *icon = new QLabel();
    icon->setPixmap(OrvaneIcons::pixmap(QStringLiteral("open_in_new"), 16, QColor::fromRgba(0xCCD5D2D0)));
    // The click handler holds a QPointer, so a click after the controller is destroyed does
    // nothing.
    QPointer<ControllerDebug> target(debug);
    m_chip = new OrvaneToolbarLoneChip(
        icon,
        [target] {
            if (target)
                spawn(target->openHostedPreviewInBrowser(), QStringLiteral("PreviewOpenInBrowserButton"));
        },
        QStringLiteral("Open in browser"));
    m_chip->setFixedHeight(chipHeight);
    m_region = new IdeNativeCursorRegion(m_chip, IdePointerHitCursor::click);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(leadingGap, 0, 0, 0);
    row->addWidget(m_region);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    if (debug)
        connect(debug, &ChangeNotifier::changed, this, &PreviewOpenInBrowserButton::follow);
    // The signal covers later changes only, so the first state is read here. Without a controller
    // this hides the button.
    follow();
}

QSize PreviewOpenInBrowserButton::sizeHint() const
{
    // The gap is part of the widget, so it vanishes with the button: a chip 120 wide asks for 126
    // by 34.
    const QSize chip = m_chip->sizeHint();
    return QSize(leadingGap + chip.width(), chipHeight);
}

void PreviewOpenInBrowserButton::follow()
{
    bool wanted = false;
    if (m_debug) {
        const DebugSessionModel &session = m_debug->session();
        wanted = PreviewRunHelper::canOpenInBrowser(session);
    }
    if (!wanted)
        hide();
    else if (parentWidget())
        show();
    // Without a parent, showing would open a window of its own; a layout
    // that takes the button shows it unless it was hidden here.
}

} // namespace orvane
