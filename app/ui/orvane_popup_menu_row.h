#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace orvane {

class OrvaneInkWell;
class OrvanePopupMenuRowContent;

// A row of a popup menu: icon, label, optional subtitle, a check mark when
// selected (unless trailing controls follow), with pressed, selected,
// hovered and emphasized backgrounds. Text sizes come from the menu owner's
// widget while it lives, else from the row itself.
class OrvanePopupMenuRow : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString icon;                        // icon font name
        QString label;
        std::optional<QString> subtitle;
        bool selected = false;
        bool emphasized = false;
        QWidget *trailing = nullptr;         // taken over by the row
        QWidget *sizingContext = nullptr;
        std::optional<QColor> labelColor;    // the bright text colour when none
    };

    OrvanePopupMenuRow(const Options &options, std::function<void()> onTap, QWidget *parent = nullptr);

    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }
    bool isSelected() const { return m_options.selected; }
    bool showsCheckMark() const { return m_options.selected && !m_options.trailing; }
    OrvaneInkWell *inkWell() const { return m_well; }
    QColor backgroundColor() const;
    // The label's size, weight and colour as painted.
    double labelSize() const;
    int labelWeight() const;
    QColor labelColor() const;
    QColor iconColor() const;

protected:
    OrvanePopupMenuRow(const Options &options, std::function<void()> onTap, bool actionRow, QWidget *parent);
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    friend class OrvanePopupMenuRowContent;
    const QWidget *sizingContext() const;

    Options m_options;
    bool m_actionRow;
    std::function<void()> m_onTap;
    QPointer<QWidget> m_sizingContext;
    OrvaneInkWell *m_well;
    OrvanePopupMenuRowContent *m_content;
    bool m_hovered = false;
    bool m_pressed = false;
};

// The action at the end of a menu ("New branch…"): icon and label only.
class OrvanePopupMenuActionRow : public OrvanePopupMenuRow {
    Q_OBJECT
public:
    OrvanePopupMenuActionRow(const QString &icon, const QString &label, std::function<void()> onTap,
                             QWidget *sizingContext = nullptr, QWidget *parent = nullptr);
};

} // namespace orvane
