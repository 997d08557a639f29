/*
 * Shows a title and a fixed note in the middle of an otherwise empty page, under a bar that leads
 * back. The bar and the Escape key both pop this view through the navigation controller.
 * addBelowNote() and addSidePanel() extend the page afterwards and rely on the layouts the
 * constructor keeps.
 */
#include "app/shell/placeholder_view.h"

#include "app/core/app_container.h"
#include "app/platform/controller_navigator.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/give_keyboard_after_frame.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dashboard_subview_toolbar.h"
#include "app/ui/orvane_toolbar_back_button.h"
#include "app/ui/theme_values.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

PlaceholderView::PlaceholderView(const QString &routeName, const QString &title, QWidget *parent)
    : QWidget(parent), m_routeName(routeName), m_title(title)
{
    setObjectName(QStringLiteral("PlaceholderView"));
    // Without this a child widget does not paint the Window colour set below.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor::fromRgba(OrvaneColors::baseSurface));
    setPalette(pal);

    // The window bar with the way back: without it an unbuilt screen is a dead end.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The controller is looked up when the handler runs, not while the view is being built.
    m_backBar = new OrvaneToolbarBackBar([this] { appContainer().read<ControllerNavigator>().popView(this); }, this);
    outer->addWidget(m_backBar);
    m_row = new QHBoxLayout;
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    outer->addLayout(m_row, 1);
    auto *column = new QVBoxLayout;
    m_column = column;
    // The column takes the spare width, leaving a side panel added later at its own width.
    m_row->addLayout(column, 1);
    // This stretch and the one at the end share the free height, which centres the texts between
    // them.
    column->addStretch(1);
    auto *heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    heading->setFont(orvaneFont(CustomTextSize::size20(this), 700));
    QPalette headingPal = heading->palette();
    headingPal.setColor(QPalette::WindowText, QColor::fromRgba(OrvaneColors::text));
    heading->setPalette(headingPal);
    column->addWidget(heading);
    auto *note = new QLabel(QStringLiteral("This screen is not available in this version yet."), this);
    note->setTextFormat(Qt::PlainText);
    note->setAlignment(Qt::AlignCenter);
    note->setFont(orvaneFont(CustomTextSize::size14(this), 400));
    QPalette notePal = note->palette();
    notePal.setColor(QPalette::WindowText, QColor::fromRgba(OrvaneColors::mutedText));
    note->setPalette(notePal);
    column->addWidget(note);
    column->addStretch(1);
}

void PlaceholderView::keyPressEvent(QKeyEvent *event)
{
    // Only Escape without modifiers goes back; other keys take the usual path.
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // An accepted key is not passed on to the parent widget, which might act on Escape as well.
    event->accept();
    appContainer().read<ControllerNavigator>().popView(this);
}

void PlaceholderView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Requested at each show, so the way back can be used from the keyboard whenever the page
    // appears.
    giveKeyboardAfterFrame(this, [this] { m_backBar->backButton()->setFocus(Qt::OtherFocusReason); });
}

void PlaceholderView::addBelowNote(QWidget *widget)
{
    // Inserts just above the closing stretch. With stretch, heading, note and stretch the count is
    // 4, so the first widget lands at index 3 and the next at 4, below it.
    m_column->insertWidget(m_column->count() - 1, widget, 0, Qt::AlignHCenter);
}

void PlaceholderView::addSidePanel(QWidget *widget) { m_row->addWidget(widget); }

} // namespace orvane
