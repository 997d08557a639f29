#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace orvane {

// A diagram opened from a chat as a tab: its label, the caption and a Close
// button above the drawn diagram.
class ChatMermaidPreviewWidget : public QWidget {
    Q_OBJECT
public:
    ChatMermaidPreviewWidget(const QString &path, const std::optional<QString> &source, const QColor &background,
                             std::function<void()> onClose, QWidget *parent = nullptr);

    QLabel *titleLabel() const { return m_title; }
    // "Diagram preview unavailable" when the session holds no source.
    QLabel *unavailableLabel() const { return m_unavailable; }
    QPushButton *closeButton() const { return m_close; }

private:
    QLabel *m_title = nullptr;
    QLabel *m_unavailable = nullptr;
    QPushButton *m_close = nullptr;
};

} // namespace orvane
