#pragma once

#include "app/ui/orvane_confirm_dialog.h"
#include "app/ui/orvane_modal_route.h"

#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace orvane {

// The builder makes the dialog's content; it gets the route, whose pop()
// closes the dialog with a value.
using DialogBuilder = std::function<QWidget *(OrvaneModalRoute *route)>;

struct AppDialogOptions {
    bool barrierDismissible = true;
    bool closeOnEscape = true;
    QColor barrierColor = QColor::fromRgba(0x731A1A26);
    QString routeSettings; // route name for observers
};

// Opens a modal dialog over the window of `context`; completes with the value
// the dialog is closed with, or none.
QCoro::Task<std::optional<QVariant>> showAppDialog(QWidget *context, DialogBuilder builder,
                                                   AppDialogOptions options = {});

struct OrvaneDialogOptions {
    bool barrierDismissible = true;
    QString routeSettings;
};
QCoro::Task<std::optional<QVariant>> showOrvaneDialog(QWidget *context, DialogBuilder builder,
                                                      OrvaneDialogOptions options = {});

struct ConfirmDialogOptions {
    QString cancelLabel = QStringLiteral("Cancel");
    OrvaneDialogTone tone = OrvaneDialogTone::neutral;
    bool barrierDismissible = true;
    QString routeSettings;
};
// True only when the confirm button closed the dialog.
QCoro::Task<bool> showOrvaneConfirmDialog(QWidget *context, QString title, QString message, QString confirmLabel,
                                          ConfirmDialogOptions options = {});

// "Access removed" with the message and a lone "OK".
QCoro::Task<void> showOrvaneNoticeDialog(QWidget *context, QString message);

// One line of text: the entered text trimmed, or none when closed otherwise.
QCoro::Task<std::optional<QString>> showOrvaneInputDialog(QWidget *context, QString title, QString hint,
                                                          QString confirmLabel);

} // namespace orvane
