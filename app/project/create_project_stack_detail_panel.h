#pragma once

#include "app/platform/project_type.h"
#include "app/project/create_project_wizard_panel.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;

namespace orvane {

// A small chip in its tint (default: the muted text colour): fill at 8 %
// and border at 22 % of the tint, an optional icon, then the label.
class CreateProjectMetaChip : public QWidget {
    Q_OBJECT
public:
    CreateProjectMetaChip(const QString &label, char32_t icon = 0, std::optional<QColor> tint = std::nullopt,
                          QWidget *parent = nullptr);

    const QString &label() const { return m_label; }
    char32_t icon() const { return m_icon; }
    QColor tint() const { return m_tint; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont chipFont() const;

    QString m_label;
    char32_t m_icon;
    QColor m_tint;
};

// One detail section: its title (after an information icon for a note),
// the body when there is one, then one dotted row per bullet.
class CreateProjectDetailSectionBlock : public QWidget {
    Q_OBJECT
public:
    explicit CreateProjectDetailSectionBlock(const ProjectTypeDetailSection &section, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QLabel *bodyLabel() const { return m_body; }
    const QList<QLabel *> &bulletLabels() const { return m_bullets; }

private:
    QLabel *m_title;
    QLabel *m_body = nullptr;
    QList<QLabel *> m_bullets;
};

// The sections in order with a gap between them.
class ProjectTypeDetailSections : public QWidget {
    Q_OBJECT
public:
    explicit ProjectTypeDetailSections(const QList<ProjectTypeDetailSection> &sections, QWidget *parent = nullptr);
    const QList<CreateProjectDetailSectionBlock *> &blocks() const { return m_blocks; }

private:
    QList<CreateProjectDetailSectionBlock *> m_blocks;
};

// What the selected stack offers, in a wizard panel "About this stack".
class CreateProjectStackDetailPanel : public CreateProjectWizardPanel {
    Q_OBJECT
public:
    static inline const QString unavailableNote = QStringLiteral(
        "This tier is not available yet. Choose App, Game, Web Basic, or Web Premium to continue.");

    explicit CreateProjectStackDetailPanel(const ProjectType &type, QWidget *parent = nullptr);

    void setType(const ProjectType &type);
    const ProjectType &type() const { return m_type; }
    QLabel *headingLabel() const { return m_heading; }
    QLabel *descriptionLabel() const { return m_description; }
    QLabel *noteLabel() const { return m_note; }
    ProjectTypeDetailSections *sections() const { return m_sections; }
    QList<CreateProjectMetaChip *> chips() const;

private:
    void rebuild();

    ProjectType m_type;
    QWidget *m_hero = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_description = nullptr;
    QScrollArea *m_scroll = nullptr;
    ProjectTypeDetailSections *m_sections = nullptr;
    QWidget *m_chipRow = nullptr;
    QLabel *m_note = nullptr;
};

} // namespace orvane
