#pragma once

#include "app/roadmap/changelog_version_group_widget.h"

#include <QWidget>

namespace orvane {

class ControllerRoadmap;

// The board's "Changelog" tab: the releases, newest first.
class ChangelogTabWidget : public QWidget {
    Q_OBJECT
public:
    ChangelogTabWidget(const ControllerRoadmap &controller, std::optional<QString> deletingId,
                       ChangelogVersionGroupWidget::DeleteAction onDelete, QWidget *parent = nullptr);
};

} // namespace orvane
