/*
 * Shows the assistant's skill label as a short pill and opens a settings popup from it. refresh()
 * pulls label and permission from the assistant into the pill, whose tap leads to
 * _openSkillInfo(). The popup content keeps a snapshot of the assistant's skill values and builds
 * a new panel when a change notice brings a different snapshot. Edits in the panel go straight to
 * the assistant and come back through that notice. Import and removal also pass through
 * _reportSkillOperation(), which shows the returned message while the popup is open.
 */
#include "app/ai/composer_bar/ai_composer_skill_selector_widget.h"

#include "app/ai/composer/orvane_composer_notice_helper.h"
#include "app/ai/composer_bar/ai_composer_pill.h"
#include "app/ai/composer_bar/ai_skill_settings_panel.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/spawn.h"
#include "app/ui/anchored_popup_helper.h"
#include "app/ui/orvane_modal_route.h"

#include <QVBoxLayout>

namespace orvane {
namespace {

// The six values the popup follows, and the project type it reads with them.
struct SkillPopupValues {
    bool orvaneSkillEnabled = true;
    QList<AiCustomSkill> skills;
    QStringList enabledFolderIds;
    QStringList effectiveSkillIds;
    QStringList addonSkillIds;
    bool canEdit = false;
    std::optional<QString> projectTypeId;

    // The defaulted comparison covers all fields, so a field added here joins the change check
    // once readSkillPopupValues() fills it.
    friend bool operator==(const SkillPopupValues &, const SkillPopupValues &) = default;
};

// One reader serves both the comparison and the rebuild, so the panel is built from the same
// values that are later compared. The effective and addon ids are not handed to the panel, yet a
// change in them still rebuilds it.
SkillPopupValues readSkillPopupValues(const ControllerAiAssistant &assistant)
{
    SkillPopupValues values;
    values.orvaneSkillEnabled = assistant.orvaneSkillEnabled();
    values.skills = assistant.discoveredCustomSkills();
    values.enabledFolderIds = assistant.enabledCustomSkillFolderIdList();
    values.effectiveSkillIds = assistant.effectiveSkillIds();
    values.addonSkillIds = assistant.effectiveAddonSkillIds();
    values.canEdit = assistant.canMutateProjectWorkspace();
    values.projectTypeId = assistant.environment().openProjectTypeId();
    return values;
}

// The popup's content: the panel, rebuilt whenever one of the values it
// shows changes. Any other notice of the assistant leaves it alone, so a
// dialog the panel waits on is not cut short by an unrelated change.
class SkillSelectorPopupContent final : public QWidget {
public:
    SkillSelectorPopupContent(ControllerAiAssistant &assistant, AiComposerSkillSelectorWidget *selector,
                              OrvaneModalRoute *route)
        : m_assistant(assistant), m_selector(selector), m_route(route)
    {
        setObjectName(QStringLiteral("AiSkillSelectorPopup"));
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        // With the popup as context object, the connection ends when the popup is destroyed and
        // the handler cannot run on a dead one.
        connect(&m_assistant, &ChangeNotifier::changed, this, [this] {
            if (readSkillPopupValues(m_assistant) != m_shown)
                rebuild();
        });
        rebuild();
    }

    AiSkillSettingsPanel *panel() const { return m_panel; }

private:
    void rebuild()
    {
        // The snapshot is taken first, so the next notice is compared with what this panel shows.
        m_shown = readSkillPopupValues(m_assistant);
        // Deletion waits for the event loop, because a switch in the old panel may be what changed
        // the assistant and led here; its code would then still be on the call stack.
        if (m_panel)
            m_panel->deleteLater();
        // The handlers hold the assistant as a plain pointer, so it must outlive the panel.
        // Selector and route may go earlier and are held by guarded pointers.
        ControllerAiAssistant *assistant = &m_assistant;
        QPointer<AiComposerSkillSelectorWidget> selector = m_selector;
        QPointer<OrvaneModalRoute> route = m_route;
        AiSkillSettingsPanelInputs inputs;
        inputs.orvaneSkillEnabled = m_shown.orvaneSkillEnabled;
        inputs.customSkills = m_shown.skills;
        inputs.enabledFolderIds = m_shown.enabledFolderIds;
        inputs.projectTypeId = m_shown.projectTypeId;
        inputs.canEdit = m_shown.canEdit;
        inputs.onOrvaneSkillChanged = [assistant](bool enabled) { return assistant->setOrvaneSkillEnabled(enabled); };
        // The panel gets nothing to wait on here: the change runs on its own and shows up through
        // the next notice.
        inputs.onCustomSkillChanged = [assistant](QString folderName, bool enabled) {
            spawn(assistant->setCustomSkillEnabled(enabled, folderName), QStringLiteral("AiSkillSelector.setCustom"));
        };
        // Unlike removal, the import task is returned, so the panel can wait for its end.
        inputs.onImportSkill = [assistant, selector](QString sourcePath) {
            return AiComposerSkillSelectorWidget::_reportSkillOperation(selector, assistant->importCustomSkill(sourcePath));
        };
        inputs.onRemoveSkill = [assistant, selector](QString folderName) {
            spawn(AiComposerSkillSelectorWidget::_reportSkillOperation(selector, assistant->removeCustomSkill(folderName)),
                  QStringLiteral("AiSkillSelector.remove"));
        };
        inputs.onClose = [route] {
            if (route)
                route->pop();
        };
        m_panel = new AiSkillSettingsPanel(std::move(inputs), this);
        m_layout->addWidget(m_panel);
    }

    ControllerAiAssistant &m_assistant;
    QPointer<AiComposerSkillSelectorWidget> m_selector;
    QPointer<OrvaneModalRoute> m_route;
    QVBoxLayout *m_layout = nullptr;
    QPointer<AiSkillSettingsPanel> m_panel;
    SkillPopupValues m_shown;
};

} // namespace

AiComposerSkillSelectorWidget::AiComposerSkillSelectorWidget(ControllerAiAssistant &assistant, QWidget *parent)
    : QWidget(parent), m_assistant(assistant)
{
    setObjectName(QStringLiteral("AiComposerSkillChip"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pill = new AiComposerPill(QStringLiteral("auto_stories_outlined"), this);
    layout->addWidget(m_pill);
    // The horizontal size hint is ignored: the chip takes the width its layout gives it, and the
    // pill adapts its content to that.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    refresh();
}

// "Guidance · Team · 3 custom" gives "3 custom", the part after the last separator. "3 custom" and
// "Custom only" have no separator and come back whole, and "Guidance" gives none. Trimming first
// means that a label ending in a separator loses its final space and no longer matches it there.
std::optional<QString> AiComposerSkillSelectorWidget::_chipCustomName(const QString &label)
{
    const QString trimmed = label.trimmed();
    const QString separator = QStringLiteral(" · ");
    const qsizetype at = trimmed.lastIndexOf(separator);
    if (at >= 0)
        return trimmed.mid(at + separator.size()).trimmed();
    if (trimmed.endsWith(QLatin1String(" custom")) || trimmed == QLatin1String("Custom only"))
        return trimmed;
    return std::nullopt;
}

// A disabled chip shows the whole label, since it may say more than a short form can. An enabled
// one falls back to "Guidance" when the label has no custom part.
QString AiComposerSkillSelectorWidget::chipText(const QString &label, bool enabled)
{
    if (!enabled)
        return label;
    return _chipCustomName(label).value_or(QStringLiteral("Guidance"));
}

// Both parameters are taken by value because the coroutine outlives the call that starts it. The
// selector may be destroyed during the wait, so it is tested only afterwards; an empty message
// means there is nothing to tell.
QCoro::Task<void> AiComposerSkillSelectorWidget::_reportSkillOperation(QPointer<AiComposerSkillSelectorWidget> selector,
                                                                      QCoro::Task<std::optional<QString>> operation)
{
    const std::optional<QString> message = co_await std::move(operation);
    // A sentence for a popup the user already closed is dropped.
    if (!message || !selector || !selector->isPopupOpen())
        co_return;
    OrvaneComposerNoticeHelper::showSnackBar(selector, *message);
}

AiSkillSettingsPanel *AiComposerSkillSelectorWidget::panel() const
{
    // The cast gives null for a null pointer too, so a closed popup needs no test of its own.
    auto *content = dynamic_cast<SkillSelectorPopupContent *>(m_popup.data());
    return content ? content->panel() : nullptr;
}

// The chip does not listen to the assistant itself, so its owner has to call this again after the
// label or the permission changes. The full label stays available as the tooltip when the pill
// shows the short form.
void AiComposerSkillSelectorWidget::refresh()
{
    const QString label = m_assistant.skillDisplayLabel();
    const bool enabled = m_assistant.canOpenSkillMenu();
    QPointer<AiComposerSkillSelectorWidget> self(this);
    std::function<void()> onTap;
    if (enabled)
        onTap = [self] {
            if (self)
                self->_openSkillInfo();
        };
    m_pill->setContent(chipText(label, enabled), label, enabled, std::move(onTap));
}

void AiComposerSkillSelectorWidget::_openSkillInfo()
{
    // A second tap while the popup is up would otherwise stack another one and overwrite the
    // pointers to the first.
    if (isPopupOpen())
        return;
    QPointer<AiComposerSkillSelectorWidget> self(this);
    // The builder records content and route together, as isPopupOpen() needs both. It returns no
    // widget if the chip has gone before the popup is built.
    DialogBuilder builder = [self](OrvaneModalRoute *route) -> QWidget * {
        if (!self)
            return nullptr;
        auto *content = new SkillSelectorPopupContent(self->m_assistant, self, route);
        self->m_popup = content;
        self->m_popupRoute = route;
        return content;
    };
    AnchoredPopupOptions options;
    options.barrierDismissible = false;
    options.routeSettings = QStringLiteral("AiSkillSettingsPopup");
    // The lambda captures nothing and gets its state as parameters, which are stored in the
    // coroutine frame. Captures would live in the temporary closure, which is gone once the
    // coroutine has suspended and spawn() has returned.
    spawn(
        [](QPointer<AiComposerSkillSelectorWidget> selector, DialogBuilder build,
           AnchoredPopupOptions popup) -> QCoro::Task<void> {
            if (!selector)
                co_return;
            QCoro::Task<std::optional<QVariant>> showing =
                AnchoredPopupHelper::show(std::move(build), selector, popupMaxHeight, popupWidth, popup);
            co_await std::move(showing);
            // From here on panel() returns null and isPopupOpen() false, whatever the route
            // pointer still holds.
            if (selector)
                selector->m_popup = nullptr;
        }(self, std::move(builder), options),
        QStringLiteral("AiComposerSkillSelectorWidget.openSkillInfo"));
}

} // namespace orvane
