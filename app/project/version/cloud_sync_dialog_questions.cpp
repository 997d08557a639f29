/*
 * Supplies the default questions of the save dialog as coroutines around the kit's modal dialogs.
 * The caller takes the shared table from installed(), awaits one of its functions and gets a plain
 * value once the dialog has closed. The table is handed out by mutable reference, so replacing an
 * entry changes the answer for every later caller.
 */
#include "app/project/version/cloud_sync_dialog_questions.h"

#include "app/ui/orvane_button.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/theme_helper.h"

#include <QLabel>
#include <QPointer>

namespace orvane {

namespace {

// The strings are taken by value because the coroutine is suspended while the dialog is open; a
// reference to a caller's temporary would dangle by then.
QCoro::Task<bool> cloudSyncKitConfirm(QWidget *context, QString title, QString message, QString confirmLabel,
                                      bool destructive)
{
    ConfirmDialogOptions options;
    options.tone = destructive ? OrvaneDialogTone::destructive : OrvaneDialogTone::neutral;
    options.barrierDismissible = true;
    const bool confirmed = co_await showOrvaneConfirmDialog(context, title, message, confirmLabel, options);
    co_return confirmed;
}

QCoro::Task<std::optional<QString>> cloudSyncKitInput(QWidget *context, QString title, QString hint,
                                                      QString confirmLabel)
{
    std::optional<QString> answer = co_await showOrvaneInputDialog(context, title, hint, confirmLabel);
    co_return answer;
}

DialogBuilder carryChangesBuilder(const QString &current, const QString &target)
{
    // The names are copied into the builder, which may run after the arguments are gone.
    return [current, target](OrvaneModalRoute *route) -> QWidget * {
        // Despite the similar name, target_ is the dialog's route and target the branch. The
        // guarded pointer turns a click into a no-op once the route is destroyed.
        QPointer<OrvaneModalRoute> target_(route);
        auto *text = new QLabel(QStringLiteral("You have unsaved work on ") + current
                                + QStringLiteral(". Take it with you, or keep it on ") + current + QStringLiteral("."));
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setStyleSheet(QStringLiteral("color: #F2F2F2;"));
        auto *cancel = new OrvaneButton(QStringLiteral("Cancel"), ThemeHelper::orvaneDialogCancelButtonStyle());
        cancel->setObjectName(QStringLiteral("carryCancel"));
        QObject::connect(cancel, &QAbstractButton::clicked, cancel, [target_] {
            // Closing without a value is what sets Cancel apart from "Keep here", which pops a
            // real false.
            if (target_)
                target_->pop(std::nullopt);
        });
        auto *keep = new OrvaneButton(QStringLiteral("Keep here"), ThemeHelper::orvaneOutlinedButtonStyle());
        keep->setObjectName(QStringLiteral("carryKeep"));
        QObject::connect(keep, &QAbstractButton::clicked, keep, [target_] {
            if (target_)
                target_->pop(QVariant(false));
        });
        auto *take = new OrvaneButton(QStringLiteral("Take with me"), ThemeHelper::orvaneFilledButtonStyle());
        take->setObjectName(QStringLiteral("carryTake"));
        QObject::connect(take, &QAbstractButton::clicked, take, [target_] {
            if (target_)
                target_->pop(QVariant(true));
        });
        OrvaneDialogShellOptions shell;
        shell.title = QStringLiteral("Change to ") + target + QStringLiteral("?");
        shell.icon = QStringLiteral("call_split");
        shell.maxWidth = 460;
        shell.showCloseButton = true;
        shell.closeButtonEnabled = true;
        shell.closeOnEscape = true;
        shell.scrollable = false;
        shell.content = text;
        shell.actions = QList<QWidget *>{cancel, keep, take};
        return new OrvaneDialogShell(shell);
    };
}

QCoro::Task<std::optional<bool>> cloudSyncKitCarryChanges(QWidget *context, QString current, QString target)
{
    const std::optional<QVariant> answer = co_await showOrvaneDialog(context, carryChangesBuilder(current, target));
    // Only a bool counts as an answer. Without the type check, toBool would turn an unrelated or
    // empty value into false, and a dismissal would read as "Keep here".
    if (!answer || answer->typeId() != QMetaType::Bool)
        co_return std::nullopt;
    co_return answer->toBool();
}

} // namespace

CloudSyncDialogQuestions &CloudSyncDialogQuestions::installed()
{
    // Created on the first call and kept for the life of the program. The entries are matched by
    // position, so their order must follow the fields of the struct.
    static CloudSyncDialogQuestions questions{&cloudSyncKitConfirm, &cloudSyncKitInput, &cloudSyncKitCarryChanges};
    return questions;
}

} // namespace orvane
