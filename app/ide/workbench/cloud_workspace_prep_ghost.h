#pragma once

#include <QWidget>

namespace orvane {

// A pale, unusable outline of the workbench: two side columns of bars and a
// preview frame between them, every bar shimmering between two greys.
class CloudWorkspacePrepGhost : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLeadingColumnWidth = 220;
    static constexpr int kTrailingColumnWidth = 280;

    explicit CloudWorkspacePrepGhost(QWidget *parent = nullptr);

    // The blend between the two greys, 0.45 to 0.8.
    void setShade(double blend);
    double shade() const { return m_shade; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_shade = 0.45;
};

} // namespace orvane
