/*
 * Opens modal dialogs as coroutines that finish with the user's answer. The confirm, notice and
 * input functions each pair a builder with showOrvaneDialog, which passes on to showAppDialog,
 * where the route is created, filled and shown. The answer travels back as an optional QVariant
 * that the route is popped with, and the typed functions check its type before converting it.
 */
#include "app/ui/orvane_dialogs.h"

#include "app/ui/orvane_button.h"
#include "app/ui/orvane_text_field.h"
#include "app/ui/theme_helper.h"

#include <qcoro/qcorofuture.h>

namespace orvane {

namespace {

// Builders live outside the coroutines so that no closure type ends up in a
// coroutine frame.
DialogBuilder confirmDialogBuilder(const OrvaneConfirmDialogOptions &dialog)
{
    // The options are captured by value because the builder runs after this function has returned.
    return [dialog](OrvaneModalRoute *) { return new OrvaneConfirmDialog(dialog); };
}

DialogBuilder noticeDialogBuilder(const QString &message)
{
    return [message](OrvaneModalRoute *route) -> QWidget * {
        OrvaneConfirmDialogOptions dialog;
        dialog.title = QStringLiteral("Access removed");
        dialog.message = message;
        dialog.confirmLabel = QStringLiteral("OK");
        dialog.cancelShown = false;
        dialog.tone = OrvaneDialogTone::warning;
        // The guarded pointer turns null when the route is destroyed, so a late click does not
        // touch a dead route. Supplying onConfirm replaces the usual close with true, hence the
        // explicit pop without a result.
        QPointer<OrvaneModalRoute> target(route);
        dialog.onConfirm = [target] {
            if (target)
                target->pop(std::nullopt);
        };
        return new OrvaneConfirmDialog(dialog);
    };
}

// Return in the field and the confirm button give the same answer: the trimmed text. Typing "  abc
// " yields "abc", and blank input yields an empty string, which still counts as an answer and
// differs from closing without one.
DialogBuilder inputDialogBuilder(const QString &title, const QString &hint, const QString &confirmLabel)
{
    return [=](OrvaneModalRoute *route) -> QWidget * {
        // The controller lives with the route: released once the dialog closes.
        auto *controller = new OrvaneTextController(QString(), route);
        auto *field = new OrvaneTextField(controller);
        field->setDecoration(ThemeHelper::orvaneDialogFieldDecoration({.hintText = hint}));
        TextStyleSpec style;
        style.size = 14;
        style.lineHeight = 1.4;
        style.color = rgba(OrvaneColors::text);
        field->setTextStyle(style).setMaxLines(1).setAutofocus(true);
        QPointer<OrvaneModalRoute> target(route);
        QObject::connect(field, &OrvaneTextField::submitted, field, [target](const QString &text) {
            if (target)
                target->pop(QVariant(text.trimmed()));
        });
        auto *confirm = new OrvaneButton(confirmLabel, ThemeHelper::instance().darkTheme().filledButton);
        // The controller is a child of the route, so checking the route first also covers the raw
        // controller pointer.
        QObject::connect(confirm, &QAbstractButton::clicked, confirm, [target, controller] {
            if (target)
                target->pop(QVariant(controller->text().trimmed()));
        });
        OrvaneDialogShellOptions shell;
        shell.title = title;
        shell.icon = QStringLiteral("edit");
        shell.maxWidth = 420;
        shell.showCloseButton = true;
        shell.closeButtonEnabled = true;
        shell.closeOnEscape = true;
        shell.contentPadding = QMarginsF(20, 16, 20, 20);
        shell.scrollable = false;
        shell.content = field;
        shell.actions = QList<QWidget *>{confirm};
        return new OrvaneDialogShell(shell);
    };
}

} // namespace

QCoro::Task<std::optional<QVariant>> showAppDialog(QWidget *context, DialogBuilder builder, AppDialogOptions options)
{
    ModalRouteOptions routeOptions;
    routeOptions.barrierDismissible = options.barrierDismissible;
    routeOptions.closeOnEscape = options.closeOnEscape;
    routeOptions.barrierColor = options.barrierColor;
    routeOptions.routeName = options.routeSettings;
    routeOptions.transitionMs = OrvaneModalRoute::dialogTransitionMs;
    routeOptions.contentCurve = &OrvaneCurves::easeOut;
    auto *route = new OrvaneModalRoute(context, routeOptions);
    // The future is taken before the builder runs and the route is shown, so the wait below goes
    // through it and not through the route pointer, which may no longer be valid once the dialog
    // has closed.
    QFuture<std::optional<QVariant>> result = route->result();
    // An empty builder is tolerated and gives the route null content.
    route->setContent(builder ? builder(route) : nullptr);
    route->show();
    co_return co_await result;
}

QCoro::Task<std::optional<QVariant>> showOrvaneDialog(QWidget *context, DialogBuilder builder,
                                                      OrvaneDialogOptions options)
{
    AppDialogOptions app;
    app.barrierDismissible = options.barrierDismissible;
    // Escape stays enabled for every dialog opened this way; callers can choose only the barrier
    // behaviour and the route name.
    app.closeOnEscape = true;
    app.routeSettings = options.routeSettings;
    co_return co_await showAppDialog(context, std::move(builder), app);
}

QCoro::Task<bool> showOrvaneConfirmDialog(QWidget *context, QString title, QString message, QString confirmLabel,
                                          ConfirmDialogOptions options)
{
    OrvaneConfirmDialogOptions dialog;
    dialog.title = title;
    dialog.message = message;
    dialog.confirmLabel = confirmLabel;
    dialog.cancelLabel = options.cancelLabel;
    dialog.tone = options.tone;
    dialog.cancelShown = true;
    const std::optional<QVariant> result = co_await showOrvaneDialog(
        context, confirmDialogBuilder(dialog), OrvaneDialogOptions{options.barrierDismissible, options.routeSettings});
    // Anything but a stored bool true counts as no. The type test matters because toBool would
    // also convert other values: an int 1 would otherwise pass as consent.
    co_return result && result->typeId() == QMetaType::Bool && result->toBool();
}

QCoro::Task<void> showOrvaneNoticeDialog(QWidget *context, QString message)
{
    // The result is dropped, so the caller learns that the notice was closed but not how.
    co_await showOrvaneDialog(context, noticeDialogBuilder(message));
}

QCoro::Task<std::optional<QString>> showOrvaneInputDialog(QWidget *context, QString title, QString hint,
                                                          QString confirmLabel)
{
    const std::optional<QVariant> result =
        co_await showOrvaneDialog(context, inputDialogBuilder(title, hint, confirmLabel));
    // Closing without a result and a result of another type both become nullopt. Without the type
    // test, toString would turn a bool false into the text "false" and return it as if the user
    // had typed it.
    if (!result || result->typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return result->toString();
}

} // namespace orvane
