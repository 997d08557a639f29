/*
 * Asks for a yes before a prompt is optimized, unless a stored flag already gives it. The flag is
 * checked first, and when it is set no dialog is built. Otherwise a confirm dialog is shown with
 * an added checkbox, and the coroutine waits for the route to close. The flag is written from the
 * confirm button's handler, just before the route is popped with true.
 */
#include "app/ai/composer_bar/ai_prompt_optimization_confirm_dialog.h"

#include "app/platform/get_storage_helper.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_confirm_dialog.h"
#include "app/ui/orvane_dialogs.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QPointer>

#include <memory>

namespace orvane {

bool AiPromptOptimizationConfirmDialog::skipConfirmation(const GetStorageHelper &storage)
{
    if (!storage.isReady())
        return false;
    return storage.getByKey<bool>(skipKey).value_or(false);
}

void AiPromptOptimizationConfirmDialog::setSkipConfirmation(GetStorageHelper &storage)
{
    storage.setByKey(skipKey, true);
}

// Not a coroutine itself: it only passes on the other overload's task. That overload copies the
// message during this call, so the caller's string need not outlive it.
QCoro::Task<bool> showAiPromptOptimizationConfirmDialog(QWidget *context, const QString &warningMessage)
{
    return showAiPromptOptimizationConfirmDialog(context, warningMessage, GetStorageHelper::instance());
}

// The message is taken by value because the coroutine goes on after its caller has returned. The
// store is only referred to and must live until the dialog is closed.
QCoro::Task<bool> showAiPromptOptimizationConfirmDialog(QWidget *context, QString warningMessage,
                                                        GetStorageHelper &storage)
{
    if (AiPromptOptimizationConfirmDialog::skipConfirmation(storage))
        co_return true;
    GetStorageHelper *store = &storage;
    DialogBuilder builder = [warningMessage, store](OrvaneModalRoute *route) -> QWidget * {
        // The confirm handler is set up before the checkbox exists, so both share this slot, which
        // is filled further down. The inner pointer turns null by itself when the checkbox is
        // destroyed.
        auto skip = std::make_shared<QPointer<QCheckBox>>();
        QPointer<OrvaneModalRoute> owner(route);
        OrvaneConfirmDialogOptions options;
        options.title = QStringLiteral("Optimize prompt?");
        options.message = warningMessage;
        options.confirmLabel = QStringLiteral("Optimize");
        options.tone = OrvaneDialogTone::warning;
        options.cancelShown = false;
        options.icon = QStringLiteral("auto_fix_high");
        options.iconColor = QColor::fromRgb(0xF7951F);
        options.maxWidth = 440;
        options.onConfirm = [skip, owner, store] {
            // The tick counts only together with a confirmation; ticking the box and then
            // dismissing the dialog stores nothing.
            if (*skip && (*skip)->isChecked())
                AiPromptOptimizationConfirmDialog::setSkipConfirmation(*store);
            if (owner)
                owner->pop(QVariant(true));
        };
        auto *dialog = new OrvaneConfirmDialog(options);
        // The opt-out sits under the amber callout, in the dialog's content column.
        auto *check = new QCheckBox(QStringLiteral("Don't show again"));
        check->setObjectName(QStringLiteral("AiPromptOptimizationSkip"));
        check->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(OrvaneColors::mutedText).name(QColor::HexArgb)));
        *skip = check;
        if (auto *column = qobject_cast<QBoxLayout *>(dialog->callout()->parentWidget()->layout())) {
            column->addSpacing(12);
            column->addWidget(check);
        } else {
            // With no box layout to hold it, the checkbox is dropped. The shared slot is then
            // null, and confirming works without storing anything.
            delete check;
        }
        return dialog;
    };
    OrvaneDialogOptions dialogOptions;
    dialogOptions.routeSettings = QStringLiteral("ai_prompt_optimization_confirm");
    QCoro::Task<std::optional<QVariant>> shown = showOrvaneDialog(context, std::move(builder), dialogOptions);
    const std::optional<QVariant> answer = co_await std::move(shown);
    // A dialog closed without an answer counts as a no.
    const bool confirmed = answer && answer->toBool();
    co_return confirmed;
}

} // namespace orvane
