#pragma once

#include <QLabel>

namespace orvane {

// The small muted "New file" label of a file card's header.
class MetaBadge : public QLabel {
    Q_OBJECT
public:
    explicit MetaBadge(QWidget *parent = nullptr);
};

} // namespace orvane
