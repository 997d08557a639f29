/*
 * Builds small styled controls for the publish pages and carries keyboard focus across a rebuild
 * of them. A caller takes publishFocusKey before the old controls go and passes the key to
 * publishRestoreFocus once the new ones exist. Both sides name a control through focusNameOf, so a
 * key matches as long as that name stays the same.
 */
#include "app/publish/publish_kit.h"

#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "app/ui/theme_helper.h"

#include <QApplication>
#include <QLabel>

namespace orvane {

OrvaneButton *publishFilledButton(const QString &text, QWidget *parent)
{
    return new OrvaneButton(text, ThemeHelper::instance().darkTheme().filledButton, parent);
}

OrvaneButton *publishOutlinedButton(const QString &text, QWidget *parent)
{
    return new OrvaneButton(text, ThemeHelper::orvaneOutlinedButtonStyle(), parent);
}

OrvaneButton *publishTextButton(const QString &text, QWidget *parent, QRgb color)
{
    // Starts from the dialog cancel style and replaces just its text colour, so padding and shape
    // stay in step with dialogs.
    ButtonStyle style = ThemeHelper::orvaneDialogCancelButtonStyle();
    const QColor shown = QColor::fromRgba(color);
    QColor faded = shown;
    // Sets the alpha to 0.4 outright, replacing whatever alpha the given colour had.
    faded.setAlphaF(0.4);
    style.foregroundColor = [shown, faded](WidgetStates states) {
        return states.testFlag(WidgetState::Disabled) ? faded : shown;
    };
    return new OrvaneButton(text, style, parent);
}

QLabel *publishIconTile(const QString &icon, QWidget *parent, int size)
{
    auto *tile = new QLabel(parent);
    tile->setObjectName(QStringLiteral("publishIconTile"));
    tile->setFixedSize(size, size);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("#publishIconTile { background: rgba(242,102,35,36); border-radius: 10px; }"));
    // The icon takes 55% of the tile, so the default size of 36 asks for 19.8.
    tile->setPixmap(OrvaneIcons::pixmap(icon, size * 0.55, QColor::fromRgba(OrvaneColors::accent),
                                        parent ? parent->devicePixelRatioF() : 1.0));
    return tile;
}

QWidget *publishDivider(QWidget *parent)
{
    auto *line = new QWidget(parent);
    line->setFixedHeight(1);
    // A plain QWidget does not paint its palette's Window colour by itself; without this the line
    // would not show.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(OrvaneColors::hairline));
    line->setPalette(palette);
    return line;
}

namespace {

// The accessible name wins over the button text; a widget with neither yields an empty name, which
// publishRestoreFocus treats as nothing to restore.
QString focusNameOf(const QWidget *widget)
{
    if (!widget->accessibleName().isEmpty())
        return widget->accessibleName();
    if (const auto *button = qobject_cast<const OrvaneButton *>(widget))
        return button->text();
    return QString();
}

} // namespace

QString publishFocusKey(const QWidget *root)
{
    const QWidget *focused = QApplication::focusWidget();
    // isAncestorOf is false for the widget itself, so focus on `root` also gives an empty key.
    if (!root || !focused || !root->isAncestorOf(focused))
        return QString();
    return focusNameOf(focused);
}

void publishRestoreFocus(QWidget *root, const QString &key)
{
    if (!root || key.isEmpty())
        return;
    // The first match takes the focus, so when two controls share a name the one found earlier
    // gets it, even if the other held it before.
    for (QWidget *candidate : root->findChildren<QWidget *>()) {
        if (candidate->focusPolicy() != Qt::NoFocus && candidate->isVisibleTo(root) && focusNameOf(candidate) == key) {
            candidate->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

QList<QWidget *> publishTabStops(const QWidget *root)
{
    QList<QWidget *> stops;
    for (QWidget *child : root->findChildren<QWidget *>()) {
        if ((child->focusPolicy() & Qt::TabFocus) && !child->isHidden() && child->isVisibleTo(root))
            stops << child;
    }
    return stops;
}

void publishChainTabs(const QList<QWidget *> &widgets)
{
    // Links neighbours pairwise: three widgets need two calls, and a list of none or one changes
    // nothing.
    for (int i = 1; i < widgets.size(); ++i)
        QWidget::setTabOrder(widgets[i - 1], widgets[i]);
}

void publishSnackBar(const QWidget *context, const QString &text)
{
    if (OrvaneScaffoldMessenger *messenger = OrvaneScaffoldMessenger::of(context)) {
        SnackBarRequest request;
        request.content = text;
        messenger->showSnackBar(request);
    }
}

} // namespace orvane
