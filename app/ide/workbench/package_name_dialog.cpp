#include "app/ide/workbench/package_name_dialog.h"

#include "app/ui/orvane_button.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_text_field.h"
#include "app/ui/theme_helper.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvane {
namespace {

// Outside the coroutine, so that no closure type ends up in its frame.
DialogBuilder packageNameDialogBuilder(const QString &actionLabel, const QString &subtitle, const QString &title)
{
    return [=](OrvaneModalRoute *route) -> QWidget * {
        // The controller lives with the route: released once the dialog closes.
        auto *controller = new OrvaneTextController(QString(), route);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *field = new OrvaneTextField(controller);
        field->setDecoration(ThemeHelper::orvaneDialogFieldDecoration(
            {.labelText = QStringLiteral("Package name"), .hintText = QStringLiteral("e.g. provider / lodash")}));
        field->setMaxLines(1).setAutofocus(true);
        column->addWidget(field);
        column->addSpacing(16);

        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addStretch(1);
        auto *cancel = new OrvaneButton(QStringLiteral("Cancel"), ThemeHelper::orvaneDialogCancelButtonStyle());
        row->addWidget(cancel);
        row->addSpacing(8);
        auto *confirm = new OrvaneButton(actionLabel, ThemeHelper::instance().darkTheme().filledButton);
        row->addWidget(confirm);
        column->addLayout(row);

        QPointer<OrvaneModalRoute> target(route);
        QObject::connect(cancel, &QAbstractButton::clicked, cancel, [target] {
            if (target)
                target->pop(std::nullopt);
        });
        QObject::connect(confirm, &QAbstractButton::clicked, confirm, [target, controller] {
            if (target)
                target->pop(QVariant(controller->text()));
        });
        QObject::connect(field, &OrvaneTextField::submitted, field, [target](const QString &text) {
            if (target)
                target->pop(QVariant(text));
        });

        OrvaneDialogShellOptions shell;
        shell.title = title;
        shell.subtitle = subtitle;
        shell.icon = QStringLiteral("inventory_2");
        shell.maxWidth = 420;
        shell.content = content;
        return new OrvaneDialogShell(shell);
    };
}

} // namespace

QCoro::Task<std::optional<QString>> showPackageNameDialog(QString actionLabel, QWidget *context, QString subtitle,
                                                          QString title)
{
    const std::optional<QVariant> result =
        co_await showOrvaneDialog(context, packageNameDialogBuilder(actionLabel, subtitle, title));
    if (!result || result->typeId() != QMetaType::QString)
        co_return std::nullopt;
    const QString name = result->toString().trimmed();
    if (name.isEmpty())
        co_return std::nullopt;
    co_return name;
}

} // namespace orvane
