#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace orvane {

// Another agent changed the selected file under the user's unsaved edit; the
// one way out is to take what the disk now holds.
class AgentFileConflictBanner : public QWidget {
    Q_OBJECT
public:
    AgentFileConflictBanner(const QString &path, std::function<void()> onReload, QWidget *parent = nullptr);

    QLabel *label() const { return m_label; }
    QPushButton *reloadButton() const { return m_reload; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_label = nullptr;
    QPushButton *m_reload = nullptr;
};

} // namespace orvane
