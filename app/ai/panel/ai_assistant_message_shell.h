#pragma once

#include <QWidget>

namespace orvane {

// Wraps every assistant body: a reply left out of the AI context is drawn
// dimmed.
class AiAssistantMessageShell : public QWidget {
    Q_OBJECT
public:
    static constexpr double dimmedOpacity = 0.55;

    AiAssistantMessageShell(QWidget *child, bool dimmed, QWidget *parent = nullptr);

    // The shell takes `child`; the one it held is deleted.
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }
    void setDimmed(bool dimmed);
    bool isDimmed() const { return m_dimmed; }
    double opacity() const { return m_dimmed ? dimmedOpacity : 1.0; }

private:
    QWidget *m_child = nullptr;
    bool m_dimmed = false;
};

} // namespace orvane
