#pragma once

#include <QWidget>

class QLabel;

namespace orvane {

// A page's title (large, bold) with one body line under it.
class PublishPageIntroWidget : public QWidget {
    Q_OBJECT
public:
    PublishPageIntroWidget(const QString &title, const QString &body, QWidget *parent = nullptr);
    QLabel *titleLabel() const { return m_title; }
    QLabel *bodyLabel() const { return m_body; }

private:
    QLabel *m_title;
    QLabel *m_body;
};

} // namespace orvane
