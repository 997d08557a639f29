#pragma once

#include "app/roadmap/roadmap_tab.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace orvane {

class ControllerRoadmap;

// Features, Bugs and Changelog with their counts; the chosen chip is lit.
class RoadmapTabBarWidget : public QWidget {
    Q_OBJECT
public:
    RoadmapTabBarWidget(const ControllerRoadmap &controller, std::function<void(RoadmapTab)> onSelect,
                        QWidget *parent = nullptr);

    QAbstractButton *chip(RoadmapTab tab) const;

private:
    QList<QAbstractButton *> m_chips;
};

} // namespace orvane
