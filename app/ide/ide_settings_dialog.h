#pragma once

#include "app/ide/ide_settings_search_helper.h"
#include "app/project/project_model.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace orvane {

class OrvaneSearchTextField;
class OrvaneTextController;

// The sections of the settings dialog, in their fixed order; the dialog
// starts at the first one unless told otherwise. Each is searched as the
// search section of the same name.
using IdeSettingsSection = IdeSettingsSearchSection;

struct IdeSettingsSectionInfo {
    IdeSettingsSection section;
    QString key;
    QString label;
    QString group;
    QString description;
    QString icon;
    bool needsProject = false;
};

const QList<IdeSettingsSectionInfo> &ideSettingsSections();

// The settings dialog's content: a search field and the grouped sections on
// the left, the selected section on the right.
class IdeSettingsDialog : public QWidget {
    Q_OBJECT
public:
    IdeSettingsDialog(std::optional<ProjectModel> project, std::optional<IdeSettingsSection> start,
                      QWidget *parent = nullptr);
    ~IdeSettingsDialog() override;

    // The project the dialog shows: the open one when it is the same, else
    // the dashboard's copy, else the one it was opened for.
    std::optional<ProjectModel> liveProject() const;
    QList<IdeSettingsSection> visibleSections() const;
    std::optional<IdeSettingsSection> selectedSection() const { return m_selected; }
    void select(IdeSettingsSection section);
    void setQuery(const QString &text);

    QWidget *sectionBody() const { return m_body; }
    QLabel *breadcrumb() const { return m_breadcrumb; }
    QLabel *emptyListLabel() const { return m_emptyList; }
    QWidget *entryFor(IdeSettingsSection section) const;

private:
    static QCoro::Task<void> loadTeamSearchPhrases(QPointer<IdeSettingsDialog> self);
    void followLiveProject();
    void rebuildList();
    void rebuildBody();
    IdeSettingsSearchContext searchContext() const;
    QWidget *makeBody(IdeSettingsSection section);

    std::optional<ProjectModel> m_project;
    std::optional<IdeSettingsSection> m_selected;
    std::optional<IdeSettingsSection> m_bodyFor;
    QString m_query;
    QStringList m_teamPhrases;
    OrvaneTextController *m_search = nullptr;
    OrvaneSearchTextField *m_searchField = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QLabel *m_emptyList = nullptr;
    QLabel *m_breadcrumb = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_description = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    QList<QPair<IdeSettingsSection, QWidget *>> m_entries;
};

// Opens the IDE settings dialog; with a project it can start at the machine
// section (`openMachine`) or the team-access section (`openTeamAccess`).
// Completes when the dialog closes.
QCoro::Task<void> showIdeSettingsDialog(QWidget *context, std::optional<ProjectModel> project = std::nullopt,
                                        bool openMachine = false, bool openTeamAccess = false);

} // namespace orvane
