#pragma once

#include "app/platform/project_type.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace orvane {

class OrvaneAnimatedColor;
class CreateProjectWrapLayout;

// The type's label for a Flutter type, else "Web · " and the label.
QString createProjectWizardTitle(const ProjectType &type);

// One stack tile: the type's icon above its label. Coming-soon types are
// never selected, take no taps and show a "Soon" badge.
class CreateProjectStackOptionTile : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 fadeMs = 180;

    CreateProjectStackOptionTile(const ProjectType &type, bool selected, std::function<void()> onTap,
                                 QWidget *parent = nullptr);
    ~CreateProjectStackOptionTile() override;

    const ProjectType &type() const { return m_type; }
    bool isAvailable() const { return !m_type.comingSoon; }
    bool isSelected() const { return m_selected && isAvailable(); }
    bool isHovered() const { return m_hovered; }
    void setSelected(bool selected);
    void setSide(int side);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void restyle(bool animate);

    ProjectType m_type;
    bool m_selected;
    std::function<void()> m_onTap;
    bool m_hovered = false;
    std::unique_ptr<OrvaneAnimatedColor> m_fill;
    std::unique_ptr<OrvaneAnimatedColor> m_border;
};

// A caption in upper case above a tray of tiles in wrapping rows (6 px gaps);
// tiles are (inner tray width - 12) / 3, clamped to 52 ... 64 px.
class CreateProjectStackGroup : public QWidget {
    Q_OBJECT
public:
    static constexpr int tileGap = 6;
    static int tileSideFor(double availableWidth);

    CreateProjectStackGroup(const QString &caption, const QList<ProjectType> &types, const QString &selectedTypeId,
                            std::function<void(QString)> onSelect, QWidget *parent = nullptr);

    QLabel *captionLabel() const { return m_caption; }
    const QList<CreateProjectStackOptionTile *> &tiles() const { return m_tiles; }
    void setSelectedTypeId(const QString &typeId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sizeTiles();

    QLabel *m_caption;
    QWidget *m_tileArea;
    CreateProjectWrapLayout *m_wrap;
    QList<CreateProjectStackOptionTile *> m_tiles;
};

// The stack picker: a "Flutter" group over a "Web" group.
class CreateProjectStackIconGrid : public QWidget {
    Q_OBJECT
public:
    CreateProjectStackIconGrid(const QList<ProjectType> &flutterTypes, const QList<ProjectType> &webTypes,
                               const QString &selectedTypeId, std::function<void(QString)> onSelect,
                               QWidget *parent = nullptr);

    CreateProjectStackGroup *flutterGroup() const { return m_flutter; }
    CreateProjectStackGroup *webGroup() const { return m_web; }
    CreateProjectStackOptionTile *tileFor(const QString &typeId) const;
    void setSelectedTypeId(const QString &typeId);

private:
    CreateProjectStackGroup *m_flutter;
    CreateProjectStackGroup *m_web;
};

} // namespace orvane
