#include "app/ai/composer/ai_skill_structure_warning_dialog.h"

#include "app/ui/orvane_dialogs.h"

namespace orvane {

QCoro::Task<bool> showAiSkillStructureWarningDialog(QWidget *context, QString title)
{
    ConfirmDialogOptions options;
    options.tone = OrvaneDialogTone::warning;
    co_return co_await showOrvaneConfirmDialog(
        context, title,
        QStringLiteral("Turning Orvane standards off, or adding structure guidance, can change your project's "
                       "architecture away from the Orvane standard. If that happens, Orvane will not be able to "
                       "support your project. Design guidance never changes Orvane folder structure."),
        QStringLiteral("I understand"), options);
}

} // namespace orvane
