/*
 * Declares a two-line heading whose second line follows the project count; the labels are Qt
 * children, so the pointers kept here do not own them.
 */
#pragma once

#include <QWidget>

class QLabel;

namespace orvane {

// "Projects" over the project count line.
class DashboardHeroWidget : public QWidget {
    Q_OBJECT
public:
    explicit DashboardHeroWidget(int count, QWidget *parent = nullptr);

    void setCount(int count);
    static QString subtitleText(int count);
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }

private:
    QLabel *m_title;
    QLabel *m_subtitle;
};

} // namespace orvane
