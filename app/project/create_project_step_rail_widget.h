#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

namespace orvane {

class OrvaneAnimationController;

enum class CreateProjectStepNodeState { complete, active, upcoming };

// The numbered step rail above the wizard's steps (also used by the profile
// wizard). Wide from 520 px: numbered dots with upper-case titles under them
// and 56 px connectors, centred. Narrower: the dots alone with connectors
// sharing the width, and the current step's title under them.
class CreateProjectStepRailWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideMinWidth = 520;
    static constexpr int connectorLength = 56;
    static constexpr double activeDotDiameter = 36;
    static constexpr double dotDiameter = 32;
    static constexpr qint64 dotAnimationMs = 240;

    CreateProjectStepRailWidget(const QStringList &titles, int currentIndex, QWidget *parent = nullptr);
    ~CreateProjectStepRailWidget() override;

    void setCurrentIndex(int index);
    int currentIndex() const { return m_current; }
    const QStringList &titles() const { return m_titles; }

    static CreateProjectStepNodeState nodeState(int index, int current);
    // The connector in front of the step at index.
    static bool connectorHighlighted(int index, int current) { return current >= index; }

    bool isWide() const { return width() >= wideMinWidth; }
    // The title the compact rail shows: the current one, index clamped.
    QString compactTitle() const;
    // The label inside a dot: "" for a completed step (a check mark is
    // drawn), else its number from 1.
    static QString dotLabel(int index, int current);
    // The dot's diameter now (it animates between the two sizes).
    double dotDiameterAt(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void syncDots(bool animate);
    QRectF dotRect(int index, double centreY) const;

    QStringList m_titles;
    int m_current;
    std::vector<std::unique_ptr<OrvaneAnimationController>> m_dots;
};

} // namespace orvane
