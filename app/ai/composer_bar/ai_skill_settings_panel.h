#pragma once

#include "app/ai/model/ai_skill_records.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;

namespace orvane {

class AiSkillUploadZone;
class OrvaneBooleanChipRow;

// What the skill settings popup shows and where its changes go.
struct AiSkillSettingsPanelInputs {
    bool orvaneSkillEnabled = true;
    QList<AiCustomSkill> customSkills;
    // Folder names of the enabled custom skills, in the order they were enabled.
    QStringList enabledFolderIds;
    std::optional<QString> projectTypeId;
    bool canEdit = false;
    std::function<QCoro::Task<void>(bool enabled)> onOrvaneSkillChanged;
    std::function<void(QString folderName, bool enabled)> onCustomSkillChanged;
    std::function<QCoro::Task<void>(QString sourcePath)> onImportSkill;
    std::function<void(QString folderName)> onRemoveSkill;
    std::function<void()> onClose;
};

// Which guidance shapes the agent's work on the open project: the built-in
// standards, the project's custom packs (enable, remove, import by picking or
// dropping) and what applies to the next turn. It keeps nothing: its opener
// rebuilds it from fresh values, which also ends any flow still waiting on a
// dialog of the old build.
class AiSkillSettingsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 320;

    explicit AiSkillSettingsPanel(AiSkillSettingsPanelInputs inputs, QWidget *parent = nullptr);

    // The standards card's subtitle while the standards are on.
    static QString _enabledSubtitle(const std::optional<QString> &projectTypeId);

    QWidget *closeButton() const { return m_close; }
    OrvaneBooleanChipRow *standardsChips() const { return m_standards; }
    QLabel *standardsSubtitle() const { return m_standardsSubtitle; }
    // None without edit rights.
    AiSkillUploadZone *uploadZone() const { return m_uploadZone; }
    // None unless there is neither a pack nor edit rights.
    QLabel *emptyNote() const { return m_emptyNote; }
    // A row's chips and delete button; none without edit rights.
    OrvaneBooleanChipRow *skillChips(const QString &folderName) const;
    QWidget *removeButton(const QString &folderName) const;
    QWidget *skillRow(const QString &folderName) const;
    QStringList thisTurnLines() const { return m_turnLines; }

    void _pickAndImportSkill();
    QCoro::Task<void> _confirmAndImportSkill(QString path);

private:
    QWidget *buildContent();
    QWidget *buildStandardsCard();
    QWidget *buildSkillRow(const AiCustomSkill &skill);
    void chooseStandards(bool on);
    void chooseSkill(const AiCustomSkill &skill, bool on, QWidget *row);
    void askRemove(const AiCustomSkill &skill, QWidget *row);

    AiSkillSettingsPanelInputs m_inputs;
    QWidget *m_close = nullptr;
    OrvaneBooleanChipRow *m_standards = nullptr;
    QLabel *m_standardsSubtitle = nullptr;
    AiSkillUploadZone *m_uploadZone = nullptr;
    QLabel *m_emptyNote = nullptr;
    QStringList m_turnLines;
};

} // namespace orvane
