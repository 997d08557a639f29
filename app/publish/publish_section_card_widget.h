#pragma once

#include <QFrame>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace orvane {

// A rounded card: the title (bold) and the subtitle under it when given,
// then the content. Content goes into body().
class PublishSectionCardWidget : public QFrame {
    Q_OBJECT
public:
    PublishSectionCardWidget(const std::optional<QString> &title, const std::optional<QString> &subtitle,
                             QWidget *parent = nullptr);
    QVBoxLayout *body() const { return m_body; }
    void addWidget(QWidget *child);
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }

private:
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QVBoxLayout *m_body;
};

} // namespace orvane
