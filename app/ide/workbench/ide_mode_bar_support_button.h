#pragma once

#include "app/project/project_model.h"

#include <QWidget>

namespace orvane {

class IdeToolbarGlyphLabel;
class OrvaneToolbarSegmentButton;
class SupportUnreadBadgeDot;

// Support in the top bar, orange with a dot over its top-right corner while
// support has replies the user has not read.
class IdeModeBarSupportButton : public QWidget {
    Q_OBJECT
public:
    static constexpr int dotSize = 7;
    static constexpr int dotTop = 6;

    IdeModeBarSupportButton(ProjectModel project, bool compact, QWidget *parent = nullptr);

    OrvaneToolbarSegmentButton *button() const { return m_button; }
    // Null while nothing is unread.
    SupportUnreadBadgeDot *dot() const { return m_dot; }
    // 4 from the button's right edge when compact, else 2.
    int dotRightInset() const { return m_compact ? 4 : 2; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showUnread();
    void placeDot();

    ProjectModel m_project;
    bool m_compact;
    IdeToolbarGlyphLabel *m_content = nullptr;
    OrvaneToolbarSegmentButton *m_button = nullptr;
    SupportUnreadBadgeDot *m_dot = nullptr;
};

} // namespace orvane
