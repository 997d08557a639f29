/*
 * Builds a yes-or-no dialog on top of the dialog shell: the tone picks icon and colours, and by
 * default the buttons close the modal route with true or false. shellOptions creates the widgets
 * before the shell base exists and hands them over through the options, while Parts carries the
 * same pointers to the members. The constructor then applies the message style again, this time
 * with the dialog as its context.
 */
#include "app/ui/orvane_confirm_dialog.h"

#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_paragraph.h"
#include "app/ui/theme_helper.h"

#include <QHBoxLayout>
#include <QPainter>

namespace orvane {
namespace {

// Message text: window-scaled size 13 with lines 1.5 times the size apart.
TextStyleSpec messageStyle(const QWidget *context, QRgb color)
{
    TextStyleSpec style;
    style.size = CustomTextSize::size13(context);
    style.lineHeight = 1.5;
    style.color = rgba(color);
    return style;
}

class WarningCallout final : public QWidget {
public:
    explicit WarningCallout(OrvaneParagraph *message)
    {
        auto *row = new QHBoxLayout(this);
        // The left margin clears the painted icon: 12 to its edge, 18 for its width and 10 of gap
        // make 40.
        row->setContentsMargins(12 + 18 + 10, 12, 12, 12);
        row->addWidget(message, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(withAlphaColor(OrvaneColors::amber, 0.35), 1.0));
        p.setBrush(withAlphaColor(OrvaneColors::amber, 0.1));
        // Half a pixel in, so the 1 wide pen fills whole pixels instead of being cut at the
        // widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        OrvaneIcons::paint(p, QRectF(12, 12, 18, 18), QStringLiteral("info_outline"), 18, rgba(OrvaneColors::amber));
    }
};

void popWith(QWidget *from, std::optional<QVariant> value)
{
    // Without a route around the widget nothing closes and no result is given.
    if (auto *route = OrvaneModalRoute::of(from))
        route->pop(std::move(value));
}

} // namespace

OrvaneDialogToneLook orvaneDialogToneLook(OrvaneDialogTone tone)
{
    switch (tone) {
    case OrvaneDialogTone::warning:
        return {QStringLiteral("warning_amber"), rgba(OrvaneColors::amber), rgba(OrvaneColors::amber)};
    case OrvaneDialogTone::destructive:
        return {QStringLiteral("delete_outline"), rgba(OrvaneColors::red), rgba(OrvaneColors::red)};
    case OrvaneDialogTone::neutral:
        break;
    }
    return {QStringLiteral("help_outline"), rgba(OrvaneColors::accent), rgba(OrvaneColors::accent)};
}

OrvaneDialogShellOptions OrvaneConfirmDialog::shellOptions(const OrvaneConfirmDialogOptions &options, Parts &parts)
{
    // References into parts, so each assignment below reaches the constructor that reads it.
    OrvaneButton *&confirm = parts.confirm;
    OrvaneButton *&cancel = parts.cancel;
    QWidget *&callout = parts.callout;
    const OrvaneDialogToneLook look = orvaneDialogToneLook(options.tone);
    OrvaneDialogShellOptions shell;
    shell.title = options.title;
    shell.icon = options.icon.value_or(look.icon);
    shell.iconColor = options.iconColor.value_or(look.iconColor);
    shell.maxWidth = options.maxWidth;
    shell.showCloseButton = true;
    shell.closeButtonEnabled = true;
    shell.closeOnEscape = true;
    // The same value the cancel button pops, so both ways out mean no.
    shell.closeResult = QVariant(false);
    shell.contentPadding = QMarginsF(20, 16, 20, 20);
    shell.scrollable = false;
    if (options.tone == OrvaneDialogTone::warning) {
        // No dialog widget exists yet to scale by, so the null context serves only until
        // applyContentSizes runs.
        parts.message = new OrvaneParagraph(options.message, messageStyle(nullptr, OrvaneColors::text));
        callout = new WarningCallout(parts.message);
        shell.content = callout;
    } else {
        parts.message = new OrvaneParagraph(options.message, messageStyle(nullptr, OrvaneColors::mutedText));
        shell.content = parts.message;
    }
    QList<QWidget *> actions;
    if (options.cancelShown) {
        cancel = new OrvaneButton(options.cancelLabel, ThemeHelper::orvaneDialogCancelButtonStyle());
        // The pointer is copied into b: cancel is a reference into parts, which is gone once
        // construction ends.
        QObject::connect(cancel, &QAbstractButton::clicked, cancel, [b = cancel] { popWith(b, QVariant(false)); });
        actions << cancel;
    }
    confirm = new OrvaneButton(options.confirmLabel,
                               ThemeHelper::orvaneFilledButtonStyle({.backgroundColor = look.confirmColor}));
    // Copied because options is only borrowed. With a callback set, the click does not close the
    // dialog itself; that is left to the callback.
    const std::function<void()> onConfirm = options.onConfirm;
    QObject::connect(confirm, &QAbstractButton::clicked, confirm, [b = confirm, onConfirm] {
        if (onConfirm)
            onConfirm();
        else
            popWith(b, QVariant(true));
    });
    actions << confirm;
    shell.actions = actions;
    // Return answers with the confirm button, except where confirming
    // destroys something: there a stray Return keeps it.
    shell.keyboardAction = options.tone == OrvaneDialogTone::destructive && cancel ? cancel : confirm;
    return shell;
}

OrvaneConfirmDialog::OrvaneConfirmDialog(const OrvaneConfirmDialogOptions &options, QWidget *parent)
    : OrvaneConfirmDialog(options, parent, Parts{})
{
}

// The base is initialised before the members, so shellOptions has filled parts by the time they
// read it. Taking parts by value keeps it alive through both steps.
OrvaneConfirmDialog::OrvaneConfirmDialog(const OrvaneConfirmDialogOptions &options, QWidget *parent, Parts parts)
    : OrvaneDialogShell(shellOptions(options, parts), parent), m_confirm(parts.confirm), m_cancel(parts.cancel),
      m_callout(parts.callout), m_message(parts.message)
{
    applyContentSizes();
}

void OrvaneConfirmDialog::applyContentSizes()
{
    // A set m_callout stands for the warning tone, so the colour matches the one chosen in
    // shellOptions.
    if (m_message)
        m_message->setStyle(messageStyle(this, m_callout ? OrvaneColors::text : OrvaneColors::mutedText));
}

} // namespace orvane
