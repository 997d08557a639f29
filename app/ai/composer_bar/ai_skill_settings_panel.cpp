/*
 * Builds the settings panel for guidance packs and runs the actions a user takes in it. The
 * widgets are laid out once, in the constructor, from the inputs struct, and the action methods
 * change no state here: they report each choice through callbacks in those inputs. Choices that
 * need a confirmation run as coroutines that show a dialog, wait for the answer, and report it
 * only if the widget that asked is still shown. File import has two entries, the upload dialog and
 * the upload zone, which meet in the same confirm step.
 */
#include "app/ai/composer_bar/ai_skill_settings_panel.h"

#include "app/ai/composer/ai_custom_skill_helper.h"
#include "app/ai/composer/ai_skill_auto_info.h"
#include "app/ai/composer/ai_skill_structure_warning_dialog.h"
#include "app/ai/composer_bar/ai_composer_text_label.h"
#include "app/ai/composer_bar/ai_skill_upload_dialog.h"
#include "app/ai/composer_bar/ai_skill_upload_zone.h"
#include "app/core/spawn.h"
#include "app/platform/project_type.h"
#include "app/ui/custom_text_size.h"
#include "app/ui/dialog_close_button.h"
#include "app/ui/orvane_colors.h"
#include "app/ui/orvane_dialogs.h"
#include "app/ui/orvane_icons.h"
#include "app/ui/orvane_modal_route.h"
#include "app/ui/orvane_option_chip.h"
#include "app/ui/orvane_popup_panel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvane {
namespace {

// A line one pixel high. The colour is written as #AARRGGBB because the default form of
// QColor::name drops the alpha.
QFrame *skillPanelDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(QColor::fromRgba(OrvaneColors::hairline).name(QColor::HexArgb)));
    return line;
}

// With maxLines at 0 the label neither wraps nor has a height limit. A positive value turns on
// wrapping and caps the height: at a line spacing of 15 pixels, maxLines 2 gives at most 30
// pixels. It is a maximum, so shorter text may take less.
QLabel *skillPanelText(const QString &text, double size, bool bold, QRgb color, QWidget *parent, int maxLines = 0)
{
    QLabel *label = AiComposerTextLabel::create(text, size, bold, color, parent);
    if (maxLines > 0) {
        // Top-aligned, so a text longer than its lines shows its beginning
        // and is cut under the last line rather than at both ends.
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * maxLines);
    }
    return label;
}

QLabel *skillPanelIcon(const QString &name, double size, const QColor &color, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setTextFormat(Qt::PlainText);
    icon->setPixmap(OrvaneIcons::pixmap(name, size, color));
    return icon;
}

QWidget *skillPanelCard(QWidget *parent)
{
    auto *card = new QFrame(parent);
    // The style rule is bound to this object name. QLabel derives from QFrame, so a plain QFrame
    // rule would also draw the border and fill around each label inside the card.
    card->setObjectName(QStringLiteral("skill-card"));
    card->setStyleSheet(QStringLiteral("QFrame#skill-card { background: #1E2130; border: 1px solid %1; border-radius: 10px; }")
                            .arg(QColor::fromRgba(OrvaneColors::hairline).name(QColor::HexArgb)));
    return card;
}

// Still mounted and not in a popup that is already closing: a popup's
// content outlives its close by the length of the fade.
bool skillPanelStillShown(const QWidget *widget)
{
    // Callers pass a QPointer, which turns null once its widget is deleted, so a null here means
    // the widget went away while a dialog was open.
    if (!widget)
        return false;
    // A widget outside a modal route has no route to ask and counts as shown for as long as it
    // exists.
    const OrvaneModalRoute *route = OrvaneModalRoute::of(widget);
    return !route || !route->isClosed();
}

} // namespace

// The inputs are moved into m_inputs before the body runs. buildContent reads the member, so it
// must not be called before that, and the parameter is not to be used after the move.
AiSkillSettingsPanel::AiSkillSettingsPanel(AiSkillSettingsPanelInputs inputs, QWidget *parent)
    : QWidget(parent), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("AiSkillSettingsPanel"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new OrvanePopupPanel(buildContent(), double(panelWidth)));
}

// Picks the line under the standards switch. A missing project type is looked up as an empty
// string, and a resolved id other than the three web ids gets the Flutter text.
QString AiSkillSettingsPanel::_enabledSubtitle(const std::optional<QString> &projectTypeId)
{
    const QString id = ProjectType::fromId(projectTypeId.value_or(QString())).id;
    if (id == QLatin1String("web_basic"))
        return QStringLiteral("Basic Web standards apply automatically.");
    if (id == QLatin1String("web_scroll"))
        return QStringLiteral("Cinematic Web standards apply automatically.");
    if (id == QLatin1String("web_premium"))
        return QStringLiteral("Premium Web standards apply automatically.");
    return QStringLiteral("Flutter standards apply automatically.");
}

// Returns null when no row has this folder name, and also for a read-only panel, where the rows
// are built without chips.
OrvaneBooleanChipRow *AiSkillSettingsPanel::skillChips(const QString &folderName) const
{
    QWidget *row = skillRow(folderName);
    return row ? row->findChild<OrvaneBooleanChipRow *>() : nullptr;
}

// Null under the same conditions as skillChips: no such row, or a panel that can't be edited.
QWidget *AiSkillSettingsPanel::removeButton(const QString &folderName) const
{
    QWidget *row = skillRow(folderName);
    return row ? row->findChild<QWidget *>(QStringLiteral("skill-remove")) : nullptr;
}

// Finds the row by the object name that buildSkillRow gives it, at any depth below the panel. The
// prefix and the folder name must match there and here, and two packs with the same folder name
// could not be told apart.
QWidget *AiSkillSettingsPanel::skillRow(const QString &folderName) const
{
    return findChild<QWidget *>(QStringLiteral("skill-row-") + folderName);
}

// Lays out a fixed header above a scrolling body. The header is added to the outer column and the
// rest to the body, so the title and the close button stay in view while the packs scroll.
QWidget *AiSkillSettingsPanel::buildContent()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget(content);
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(14, 12, 8, 10);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(3);
    titles->addWidget(skillPanelText(QStringLiteral("Brand and design packs"), CustomTextSize::size12(this) + 1, true,
                                     OrvaneColors::text, header));
    titles->addWidget(skillPanelText(QStringLiteral("Orvane skills enforce code structure and design uniqueness only. "
                                                    "They do not choose the product. Import a pack only when you want "
                                                    "extra guidance on top of that."),
                                     CustomTextSize::size10(this), false, OrvaneColors::mutedText, header, 2));
    headerRow->addLayout(titles, 1);
    // Closing is left to the owner: the button only calls onClose, and does nothing when that is
    // not set.
    auto *close = new DialogCloseButton([this] {
        if (m_inputs.onClose)
            m_inputs.onClose();
    });
    m_close = close;
    headerRow->addWidget(close, 0, Qt::AlignTop);
    column->addWidget(header);
    column->addWidget(skillPanelDivider(content));

    auto *body = new QWidget;
    auto *rows = new QVBoxLayout(body);
    rows->setContentsMargins(14, 10, 14, 12);
    rows->setSpacing(8);

    auto *banner = skillPanelCard(body);
    auto *bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(10, 8, 10, 8);
    bannerRow->setSpacing(8);
    bannerRow->addWidget(skillPanelIcon(QStringLiteral("warning_amber"), 16, QColor::fromRgba(OrvaneColors::amber), banner),
                         0, Qt::AlignTop);
    bannerRow->addWidget(skillPanelText(QStringLiteral("Design guidance is look and feel only — it never changes Orvane "
                                                       "structure. Structure guidance can replace Orvane architecture."),
                                        CustomTextSize::size10(this), false, OrvaneColors::text, banner, 4),
                         1);
    rows->addWidget(banner);

    rows->addWidget(skillPanelText(QStringLiteral("Orvane standards"), CustomTextSize::size10(this), true,
                                   OrvaneColors::mutedText, body));
    rows->addWidget(buildStandardsCard());
    rows->addWidget(skillPanelText(QStringLiteral("Brand and design packs"), CustomTextSize::size10(this), true,
                                   OrvaneColors::mutedText, body));
    for (const AiCustomSkill &skill : m_inputs.customSkills)
        rows->addWidget(buildSkillRow(skill));
    // Three cases: an editable panel ends its pack list with the upload zone, a read-only panel
    // without packs shows a note instead, and a read-only panel with packs shows neither.
    if (m_inputs.canEdit) {
        QPointer<AiSkillSettingsPanel> self(this);
        // The zone is told whether packs exist already. Its two callbacks hold a QPointer rather
        // than the bare panel, so a late click or drop after the panel is deleted does nothing.
        m_uploadZone = new AiSkillUploadZone(
            !m_inputs.customSkills.isEmpty(),
            [self] {
                if (self)
                    self->_pickAndImportSkill();
            },
            [self](const QString &path) {
                if (self)
                    spawn(self->_confirmAndImportSkill(path), QStringLiteral("AiSkillSettingsPanel.drop"));
            },
            body);
        rows->addWidget(m_uploadZone);
    } else if (m_inputs.customSkills.isEmpty()) {
        m_emptyNote = skillPanelText(QStringLiteral("No brand or design pack in this project. Import one to guide "
                                                    "look and feel without changing architecture."),
                                     CustomTextSize::size10(this), false, OrvaneColors::mutedText, body, 3);
        rows->addWidget(m_emptyNote);
    }

    rows->addWidget(skillPanelDivider(body));
    rows->addWidget(skillPanelText(QStringLiteral("This turn"), CustomTextSize::size10(this), true,
                                   OrvaneColors::mutedText, body));
    // The lines follow from the same inputs as the switches above, so they describe the state the
    // panel was built with. They are kept in a member as well as drawn.
    m_turnLines = AiSkillAutoInfo::guidanceStatusLines(m_inputs.customSkills, m_inputs.enabledFolderIds,
                                                       m_inputs.orvaneSkillEnabled, m_inputs.projectTypeId.value_or(QString()));
    for (const QString &text : m_turnLines) {
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(skillPanelIcon(QStringLiteral("check_circle"), 14, withAlphaColor(OrvaneColors::accent, 0.85), body),
                        0, Qt::AlignTop);
        QLabel *label = skillPanelText(text, CustomTextSize::size10(this), false, OrvaneColors::text, body);
        // No line limit is passed for these texts, so skillPanelText leaves wrapping off and it
        // has to be turned on here.
        label->setWordWrap(true);
        label->setObjectName(QStringLiteral("skill-turn-line"));
        line->addWidget(label, 1);
        rows->addLayout(line);
    }
    // Takes up the spare height when the content is shorter than the view, which keeps the rows
    // together at the top.
    rows->addStretch(1);

    auto *scroll = new QScrollArea(content);
    scroll->setFrameShape(QFrame::NoFrame);
    // Makes the body follow the width of the view. With the horizontal bar off, text has to wrap
    // to that width, as nothing can be scrolled sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    // Done after the body has its layout, which QScrollArea requires for the widget to show. It
    // also hands over ownership of the body, which was created without a parent.
    scroll->setWidget(body);
    column->addWidget(scroll, 1);
    return content;
}

// Unlike the chips of a pack, the standards switch is built for a read-only panel too, with
// canEdit passed on to the chip row.
QWidget *AiSkillSettingsPanel::buildStandardsCard()
{
    auto *card = skillPanelCard(nullptr);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(4);
    column->addWidget(skillPanelText(QStringLiteral("Use Orvane standards"), CustomTextSize::size12(this), true,
                                     OrvaneColors::text, card));
    // The text is settled while building: the project type matters only when the standards are on.
    // chooseStandards does not update this label.
    m_standardsSubtitle = skillPanelText(m_inputs.orvaneSkillEnabled
                                             ? _enabledSubtitle(m_inputs.projectTypeId)
                                             : QStringLiteral("Only your custom guidance applies — built-in standards are off."),
                                         CustomTextSize::size10(this), false, OrvaneColors::mutedText, card, 2);
    column->addWidget(m_standardsSubtitle);
    QPointer<AiSkillSettingsPanel> self(this);
    m_standards = new OrvaneBooleanChipRow(
        m_inputs.orvaneSkillEnabled,
        [self](bool on) {
            if (self)
                self->chooseStandards(on);
        },
        m_inputs.canEdit);
    column->addWidget(m_standards);
    return card;
}

// Builds one pack's card. Name, kind and description are there in every case; the remove button
// and the on/off chips are added only when the panel can be edited.
QWidget *AiSkillSettingsPanel::buildSkillRow(const AiCustomSkill &skill)
{
    auto *row = skillPanelCard(nullptr);
    // The new name takes the frame out of reach of the card's #skill-card rule, so the row sets a
    // sheet of its own, with the same fill and radius but no border.
    row->setObjectName(QStringLiteral("skill-row-") + skill.folderName);
    row->setStyleSheet(QStringLiteral("QFrame { background: #1E2130; border-radius: 10px; }"));
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(12, 10, 8, 10);
    column->setSpacing(4);
    auto *top = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(skillPanelText(skill.name, CustomTextSize::size12(this), true, OrvaneColors::text, row));
    const bool structure = skill.kind == AiCustomSkillKind::structure;
    QLabel *kind = skillPanelText(structure ? QStringLiteral("Structure — can change Orvane architecture")
                                            : QStringLiteral("Design — look and feel only"),
                                  CustomTextSize::size10(this), false, structure ? OrvaneColors::amber : OrvaneColors::mutedText,
                                  row);
    kind->setObjectName(QStringLiteral("skill-kind"));
    texts->addWidget(kind);
    texts->addWidget(skillPanelText(skill.description, CustomTextSize::size10(this), false, OrvaneColors::mutedText, row, 2));
    top->addLayout(texts, 1);
    // Whether a pack is on is not part of the pack: it is on when its folder name is in
    // enabledFolderIds.
    const bool enabled = m_inputs.enabledFolderIds.contains(skill.folderName);
    if (m_inputs.canEdit) {
        QPointer<AiSkillSettingsPanel> self(this);
        QPointer<QWidget> rowGuard(row);
        // The handler keeps its own copy of the pack, since the reference passed to this method
        // need not last until the click. The row is held by a QPointer and reaches askRemove as
        // null if it was deleted.
        auto *remove = new DialogCloseButton(
            [self, skill, rowGuard] {
                if (self)
                    self->askRemove(skill, rowGuard);
            },
            true, QStringLiteral("Remove guidance"), 28, 16, QStringLiteral("delete_outline"));
        remove->setObjectName(QStringLiteral("skill-remove"));
        top->addWidget(remove, 0, Qt::AlignTop);
    }
    column->addLayout(top);
    if (m_inputs.canEdit) {
        QPointer<AiSkillSettingsPanel> self(this);
        QPointer<QWidget> rowGuard(row);
        column->addWidget(new OrvaneBooleanChipRow(enabled, [self, skill, rowGuard](bool on) {
            if (self)
                self->chooseSkill(skill, on, rowGuard);
        }));
    }
    return row;
}

// Turning the standards on is reported at once, while turning them off needs a confirmed warning
// first. Without a callback nothing is asked, as the answer would have nowhere to go.
void AiSkillSettingsPanel::chooseStandards(bool on)
{
    if (!m_inputs.onOrvaneSkillChanged)
        return;
    QPointer<AiSkillSettingsPanel> self(this);
    // The lambda captures nothing and takes what it needs as parameters. Parameters are copied
    // into the coroutine's frame and last across each co_await, whereas captures would die with
    // the temporary lambda at the end of this statement.
    spawn(
        [](QPointer<AiSkillSettingsPanel> panel, bool value) -> QCoro::Task<void> {
            if (!value) {
                QCoro::Task<bool> asking = showAiSkillStructureWarningDialog(panel, QStringLiteral("Disable Orvane standards?"));
                const bool confirmed = co_await std::move(asking);
                // While the dialog was open the panel may have been deleted or its popup closed.
                // Either ends the action here, before panel is dereferenced below.
                if (!confirmed || !skillPanelStillShown(panel))
                    co_return;
            }
            // The callback is copied: answering it may rebuild (and delete) the panel.
            const auto change = panel->m_inputs.onOrvaneSkillChanged;
            QCoro::Task<void> changing = change(value);
            co_await std::move(changing);
        }(self, on),
        QStringLiteral("AiSkillSettingsPanel.standards"));
}

void AiSkillSettingsPanel::chooseSkill(const AiCustomSkill &skill, bool on, QWidget *row)
{
    // Only switching on a structure pack that is not yet enabled needs the warning. For such a
    // pack, on = true asks first; on = false, a design pack, or a pack already in enabledFolderIds
    // is reported directly.
    const bool ask = on && skill.kind == AiCustomSkillKind::structure &&
                     !m_inputs.enabledFolderIds.contains(skill.folderName);
    // A copy, so the coroutine below can report without reading the panel again after the dialog.
    const auto change = m_inputs.onCustomSkillChanged;
    if (!change)
        return;
    if (!ask) {
        change(skill.folderName, on);
        return;
    }
    // The row owns the dialog, not the panel: if the row is gone or its popup is closing when the
    // answer comes, a yes is dropped and the pack stays as it was.
    spawn(
        [](QPointer<QWidget> owner, QString folderName, std::function<void(QString, bool)> report) -> QCoro::Task<void> {
            QCoro::Task<bool> asking = showAiSkillStructureWarningDialog(owner, QStringLiteral("Enable structure guidance?"));
            const bool confirmed = co_await std::move(asking);
            if (confirmed && skillPanelStillShown(owner))
                report(folderName, true);
        }(QPointer<QWidget>(row), skill.folderName, change),
        QStringLiteral("AiSkillSettingsPanel.enableStructure"));
}

// Asks before each removal, whatever the pack's kind and whether or not it is enabled. The
// deletion itself is left to the onRemoveSkill callback.
void AiSkillSettingsPanel::askRemove(const AiCustomSkill &skill, QWidget *row)
{
    const auto remove = m_inputs.onRemoveSkill;
    if (!remove)
        return;
    // The pack and the callback are passed by value because the dialog's answer comes after this
    // method has returned, when the caller's references may no longer hold.
    spawn(
        [](QPointer<QWidget> owner, AiCustomSkill target, std::function<void(QString)> report) -> QCoro::Task<void> {
            ConfirmDialogOptions options;
            options.tone = OrvaneDialogTone::destructive;
            QCoro::Task<bool> asking = showOrvaneConfirmDialog(
                owner, QStringLiteral("Remove custom guidance?"),
                QStringLiteral("Delete \"") + target.name + QStringLiteral("\" and its instruction file?"),
                QStringLiteral("Remove"), options);
            const bool confirmed = co_await std::move(asking);
            if (confirmed && skillPanelStillShown(owner))
                report(target.folderName);
        }(QPointer<QWidget>(row), skill, remove),
        QStringLiteral("AiSkillSettingsPanel.remove"));
}

// First of the two import entries: lets the user choose a path, then goes on with the same confirm
// step as a drop on the zone.
void AiSkillSettingsPanel::_pickAndImportSkill()
{
    QPointer<AiSkillSettingsPanel> self(this);
    spawn(
        [](QPointer<AiSkillSettingsPanel> panel) -> QCoro::Task<void> {
            QCoro::Task<std::optional<QString>> picking = showAiSkillUploadDialog(panel);
            const std::optional<QString> path = co_await std::move(picking);
            // No path or an empty one ends the import without a message. The check on the panel
            // has to come before the call below, which goes through the pointer.
            if (!path || path->isEmpty() || !skillPanelStillShown(panel))
                co_return;
            QCoro::Task<void> importing = panel->_confirmAndImportSkill(*path);
            co_await std::move(importing);
        }(self),
        QStringLiteral("AiSkillSettingsPanel.pick"));
}

// Takes the path by value, since a reference could dangle once the coroutine is suspended. A
// structure pack is imported only after a confirmed warning, any other kind straight away.
QCoro::Task<void> AiSkillSettingsPanel::_confirmAndImportSkill(QString path)
{
    QPointer<AiSkillSettingsPanel> self(this);
    // The kind is read from the source itself, before anything is imported, so declining the
    // warning leaves the project without the pack.
    if (AiCustomSkillHelper::peekKindFromSource(path) == AiCustomSkillKind::structure) {
        QCoro::Task<bool> asking = showAiSkillStructureWarningDialog(self, QStringLiteral("Upload structure guidance?"));
        const bool confirmed = co_await std::move(asking);
        if (!confirmed || !skillPanelStillShown(self))
            co_return;
    }
    // self can't be null here: either the dialog was shown and the check above passed, or the
    // coroutine has not been suspended since it was called on the panel.
    if (!self->m_inputs.onImportSkill)
        co_return;
    // The copy lives in this coroutine's frame until the import ends, so the callback stays valid
    // even if the panel is deleted meanwhile. Nothing after the await touches the panel.
    const auto import = self->m_inputs.onImportSkill;
    QCoro::Task<void> importing = import(path);
    co_await std::move(importing);
}

} // namespace orvane
