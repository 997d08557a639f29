#include "app/ide/ide_settings_dialog.h"

#include "app/account/account_settings_panel_widget.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialog_shell.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/theme_values.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

QCoro::Task<void> showIdeSettingsDialog(QWidget *context)
{
    DialogBuilder builder = [](OrvaneModalRoute *) -> QWidget * {
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        auto *heading = new QLabel(QStringLiteral("Account"), content);
        heading->setObjectName(QStringLiteral("ideSettingsSectionAccount"));
        heading->setFont(orvaneFont(13, 600));
        QPalette pal = heading->palette();
        pal.setColor(QPalette::WindowText, rgba(OrvaneColors::mutedText));
        heading->setPalette(pal);
        column->addWidget(heading);
        column->addWidget(new AccountSettingsPanelWidget(content));
        OrvaneDialogShellOptions options;
        options.title = QStringLiteral("Settings");
        options.icon = QStringLiteral("edit");
        options.maxWidth = 520;
        options.scrollable = true;
        options.content = content;
        options.actions = QList<QWidget *>{};
        return new OrvaneDialogShell(options);
    };
    AppDialogOptions options;
    options.routeSettings = QStringLiteral("IdeSettingsDialog");
    (void)co_await showAppDialog(context, builder, options);
}

} // namespace orvane
