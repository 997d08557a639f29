/*
 * Builds the frame that pages put around their content, and keeps no state: the widgets it makes
 * live in Qt's parent tree. addScrollingBody fills the caller's column with a toolbar and a scroll
 * area and returns the innermost layout. The caller then adds its content to that layout, and can
 * hand the same layout to addErrorLine.
 */
#include "app/sales/sales_page_chrome.h"

#include "app/core/app_container.h"
#include "app/platform/controller_navigator.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dashboard_subview_toolbar.h"
#include "app/ui/orvane_focus_ring.h"
#include "app/ui/orvane_snack_bar_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {

void SalesPageChrome::paintBackground(QWidget *page)
{
    // A plain child widget does not paint its Window colour by itself, so without this the palette
    // set below would not show.
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, rgba(OrvaneColors::baseSurface));
    page->setPalette(pal);
}

QVBoxLayout *SalesPageChrome::addScrollingBody(QWidget *page, QWidget *content, QVBoxLayout *column)
{
    // The guarded pointer turns null once the page is destroyed, so a late press on the back
    // button does nothing instead of using a dead widget.
    QPointer<QWidget> back(page);
    column->addWidget(new OrvaneDashboardSubviewToolbar(
        [back] {
            if (back)
                appContainer().read<ControllerNavigator>().popView(back);
        },
        nullptr, {}, content));
    auto *scroll = new QScrollArea(content);
    // Makes the holder follow the viewport's width; otherwise it would keep its own size hint and
    // the body could not widen with the window.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    OrvaneFocusRing::leaveOutOfTabOrder(scroll);
    auto *holder = new QWidget(scroll);
    auto *centre = new QHBoxLayout(holder);
    centre->setContentsMargins(24, 24, 24, 24);
    auto *body = new QWidget(holder);
    body->setMaximumWidth(1040);
    auto *pageColumn = new QVBoxLayout(body);
    pageColumn->setSpacing(16);
    // Only the vertical alignment is given, so the body fills the width up to its maximum and is
    // centred beyond it: 1400 pixels inside the margins leave 180 on each side. Short content
    // stays at the top.
    centre->addWidget(body, 1, Qt::AlignTop);
    scroll->setWidget(holder);
    column->addWidget(scroll, 1);
    return pageColumn;
}

void SalesPageChrome::addErrorLine(QVBoxLayout *page, const QString &text)
{
    auto *error = new QLabel(text, page->parentWidget());
    error->setObjectName(QStringLiteral("SalesErrorLine"));
    // Keeps any markup in the message from being rendered as rich text.
    error->setTextFormat(Qt::PlainText);
    error->setWordWrap(true);
    error->setStyleSheet(QStringLiteral("color: #EF4444;"));
    page->addWidget(error);
}

void SalesPageChrome::showSnackBar(QWidget *from, const QString &text)
{
    showOrvaneSnackBarText(from, text);
}

} // namespace orvane
