#pragma once

#include "app/ui/orvane_paint_cache.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace orvane {

// A small icon button of a reply's action row: the label is its tooltip.
class AiMessageActionButton : public QWidget {
    Q_OBJECT
public:
    AiMessageActionButton(const QString &label, const QString &icon, std::function<void()> action,
                          std::optional<QColor> tint = std::nullopt, QWidget *parent = nullptr);

    void setLook(const QString &label, const QString &icon, std::optional<QColor> tint);
    QString label() const { return m_label; }
    QString icon() const { return m_icon; }
    std::optional<QColor> tint() const { return m_tint; }
    bool isHovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void trigger();
    void forgetPainted();

    QString m_label;
    QString m_icon;
    std::function<void()> m_action;
    std::optional<QColor> m_tint;
    bool m_hovered = false;
    // Every reply of a long transcript has a row of these, all repainted on
    // each frame of a scroll; the icon is a glyph shaped on every paint.
    OrvanePaintCache m_painted;
};

} // namespace orvane
