#pragma once

#include <QWidget>

namespace orvane {

// The raised, outlined card the settings sections put their rows on.
class IdeSettingsCard : public QWidget {
    Q_OBJECT
public:
    explicit IdeSettingsCard(QWidget *parent = nullptr) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orvane
