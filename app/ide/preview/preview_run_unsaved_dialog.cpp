#include "app/ide/preview/preview_run_unsaved_dialog.h"

#include "app/ide/session/controller_ide_session.h"
#include "app/toolchain/preview_run_unsaved_gate_helper.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/theme_helper.h"

#include <QLabel>
#include <QPointer>

namespace orvane {

QCoro::Task<PreviewRunUnsavedChoice> showPreviewRunUnsavedDialog(QWidget *context, QStringList paths)
{
    const QString body = PreviewRunUnsavedGateHelper::message(paths);
    DialogBuilder builder = [body](OrvaneModalRoute *route) -> QWidget * {
        auto *text = new QLabel(body);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        auto *without = new OrvaneButton(QStringLiteral("Continue without saving"),
                                         ThemeHelper::orvaneDialogCancelButtonStyle());
        auto *save = new OrvaneButton(QStringLiteral("Save and continue"), ThemeHelper::orvaneFilledButtonStyle());
        QObject::connect(without, &QAbstractButton::clicked, route,
                         [route] { route->pop(QVariant(int(PreviewRunUnsavedChoice::runWithoutSaving))); });
        QObject::connect(save, &QAbstractButton::clicked, route,
                         [route] { route->pop(QVariant(int(PreviewRunUnsavedChoice::saveAndRun))); });
        OrvaneDialogShellOptions options;
        options.title = QStringLiteral("Unsaved changes");
        options.subtitle = QStringLiteral("Version control has changes that are not saved yet.");
        options.icon = QStringLiteral("save");
        options.iconColor = QColor::fromRgba(OrvaneColors::amber);
        options.maxWidth = 640;
        options.content = text;
        options.actions = QList<QWidget *>{without, save};
        return new OrvaneDialogShell(options);
    };
    const std::optional<QVariant> result = co_await showOrvaneDialog(context, builder);
    if (!result || result->typeId() != QMetaType::Int)
        co_return PreviewRunUnsavedChoice::cancel;
    const int choice = result->toInt();
    if (choice == int(PreviewRunUnsavedChoice::saveAndRun))
        co_return PreviewRunUnsavedChoice::saveAndRun;
    if (choice == int(PreviewRunUnsavedChoice::runWithoutSaving))
        co_return PreviewRunUnsavedChoice::runWithoutSaving;
    co_return PreviewRunUnsavedChoice::cancel;
}

QCoro::Task<bool> confirmPreviewRunUnsavedSaves(QWidget *context, ControllerIdeSession &session)
{
    const QStringList visible = PreviewRunUnsavedGateHelper::visibleUnsavedPaths(session.dirtyPaths().values());
    QPointer<QWidget> guard(context);
    switch (PreviewRunUnsavedGateHelper::decide(visible, session.hasPendingDiskSaves())) {
    case PreviewRunUnsavedGateHelper::Decision::runNow:
        co_return true;
    case PreviewRunUnsavedGateHelper::Decision::flushThenRun: {
        QCoro::Task<void> flushing = session.flushPendingDiskSaves();
        co_await std::move(flushing);
        co_return true;
    }
    case PreviewRunUnsavedGateHelper::Decision::prompt:
        break;
    }
    if (!guard)
        co_return false;
    QCoro::Task<PreviewRunUnsavedChoice> asking = showPreviewRunUnsavedDialog(context, visible);
    const PreviewRunUnsavedChoice choice = co_await std::move(asking);
    if (!guard)
        co_return false;
    if (choice == PreviewRunUnsavedChoice::saveAndRun) {
        QCoro::Task<void> flushing = session.flushPendingDiskSaves();
        co_await std::move(flushing);
        co_return true;
    }
    co_return choice == PreviewRunUnsavedChoice::runWithoutSaving;
}

} // namespace orvane
