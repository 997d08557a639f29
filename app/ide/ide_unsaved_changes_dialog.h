#pragma once

#include "app/ide/session/controller_ide_session.h"
#include "app/toolchain/preview_run_unsaved_gate_helper.h"
#include "app/ui/orvane_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/theme_helper.h"

#include <QLabel>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace orvane {

enum class IdeUnsavedChangesChoice { save, discard, cancel };

// "Unsaved changes" with "Save and continue" and "Continue without saving";
// cancel when the dialog is dismissed (Escape, a click outside) or its
// context is gone. Asked before an edit nothing else would write is left.
class IdeUnsavedChangesDialog {
public:
    static inline const QString title = QStringLiteral("Unsaved changes");
    static inline const QString saveLabel = QStringLiteral("Save and continue");
    static inline const QString discardLabel = QStringLiteral("Continue without saving");

    static QCoro::Task<IdeUnsavedChangesChoice> ask(QWidget *context, QString body,
                                                    std::optional<QString> subtitle = std::nullopt)
    {
        DialogBuilder builder = [body, subtitle](OrvaneModalRoute *route) -> QWidget * {
            auto *text = new QLabel(body);
            text->setTextFormat(Qt::PlainText);
            text->setWordWrap(true);
            auto *without = new OrvaneButton(discardLabel, ThemeHelper::orvaneDialogCancelButtonStyle());
            auto *save = new OrvaneButton(saveLabel, ThemeHelper::orvaneFilledButtonStyle());
            QObject::connect(without, &QAbstractButton::clicked, route,
                             [route] { route->pop(QVariant(int(IdeUnsavedChangesChoice::discard))); });
            QObject::connect(save, &QAbstractButton::clicked, route,
                             [route] { route->pop(QVariant(int(IdeUnsavedChangesChoice::save))); });
            OrvaneDialogShellOptions options;
            options.title = title;
            if (subtitle)
                options.subtitle = *subtitle;
            options.icon = QStringLiteral("save");
            options.iconColor = QColor::fromRgba(OrvaneColors::amber);
            options.maxWidth = 640;
            options.content = text;
            options.actions = QList<QWidget *>{without, save};
            // Enter answers with the filled button.
            options.keyboardAction = save;
            return new OrvaneDialogShell(options);
        };
        const std::optional<QVariant> result = co_await showOrvaneDialog(context, builder);
        if (!result || result->typeId() != QMetaType::Int)
            co_return IdeUnsavedChangesChoice::cancel;
        const int choice = result->toInt();
        if (choice == int(IdeUnsavedChangesChoice::save))
            co_return IdeUnsavedChangesChoice::save;
        if (choice == int(IdeUnsavedChangesChoice::discard))
            co_return IdeUnsavedChangesChoice::discard;
        co_return IdeUnsavedChangesChoice::cancel;
    }

    // A dirty path nothing writes unless the user saves: no save timer runs
    // for it (auto-save off, a refused write) or its file changed on disk
    // under the edit, which an automatic save leaves alone.
    static bool isWaitingForSave(const ControllerIdeSession &session, const QString &path)
    {
        return session.isPathDirty(path) &&
               (!session.hasDiskSaveTimer(path) || session.agentConflictPathFor(path).has_value());
    }
    // Those paths of the session, sorted.
    static QStringList pathsWaitingForSave(const ControllerIdeSession &session)
    {
        QStringList paths;
        for (const QString &path : session.dirtyPaths()) {
            if (isWaitingForSave(session, path))
                paths.append(path);
        }
        paths.sort();
        return paths;
    }

    // Before a tab of an unsaved file closes.
    static QString closeTabMessage(const QString &path)
    {
        return PreviewRunUnsavedGateHelper::describePaths({path}) +
               QStringLiteral(" is not saved. Closing its tab without saving loses the edit.");
    }
    // Before the window closes over unsaved files.
    static QString closeWindowMessage(const QStringList &paths)
    {
        const QString described = PreviewRunUnsavedGateHelper::describePaths(paths);
        if (paths.size() < 2)
            return described + QStringLiteral(" is not saved. Closing without saving loses the edit.");
        return described + QStringLiteral(" are not saved. Closing without saving loses the edits.");
    }
};

} // namespace orvane
