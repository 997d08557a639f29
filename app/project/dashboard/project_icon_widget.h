#pragma once

#include "app/project/project_model.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvane {

class OrvaneLogoPlaceholder;

// A project's app icon found among its files, drawn as a rounded square, or
// the product logo placeholder while the search runs and when there is none.
// The search runs once per lookup key (project id, local disk path, type id,
// signed-in user); a rebuild with the same key never touches the disk.
class ProjectIconWidget : public QWidget {
    Q_OBJECT
public:
    ProjectIconWidget(const ProjectModel &project, double size, QWidget *parent = nullptr);

    // Re-reads the key; starts a new lookup only when it changed.
    void setProject(const ProjectModel &project);
    void refreshLookup();

    static QString lookupKey(const ProjectModel &project, const std::optional<QString> &userUid);
    // Pixels of the square an icon of `size` is decoded at.
    static int decodeSize(double size);
    // Where the project's icon is: its local folder first (never a cloud
    // root), else its managed local copy.
    static QCoro::Task<std::optional<QString>> resolveIconPath(ProjectModel project);

    double iconSize() const { return m_size; }
    int lookupsStarted() const { return m_lookupsStarted; }
    bool isLookupRunning() const { return m_running; }
    bool showsPlaceholder() const { return m_image.isNull(); }
    std::optional<QString> iconPath() const { return m_path; }
    QSize decodedImageSize() const { return m_image.size(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<void> _lookup(quint64 generation, ProjectModel project);
    void applyPath(const std::optional<QString> &path);

    ProjectModel m_project;
    double m_size;
    std::optional<QString> m_key;
    quint64 m_generation = 0;
    int m_lookupsStarted = 0;
    bool m_running = false;
    std::optional<QString> m_path;
    QImage m_image;
    OrvaneLogoPlaceholder *m_placeholder;
};

} // namespace orvane
