#pragma once

#include "app/ui/orvane_skeleton.h"

namespace orvane {

// What a publish page shows while the hosting status loads: a title bar, a
// subtitle bar and four cards of different heights, pulsing.
class PublishPageSkeleton : public OrvaneSkeletonPulse {
    Q_OBJECT
public:
    explicit PublishPageSkeleton(QWidget *parent = nullptr);
    QSize sizeHint() const override;
};

} // namespace orvane
