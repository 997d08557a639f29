#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace orvane {

class OrvaneInkWell;

// The rounded 36 px bar that holds a panel's toolbar. Without expand it is
// exactly as wide as its content plus 8 on each side.
class IdePanelHeaderBar : public QWidget {
    Q_OBJECT
public:
    IdePanelHeaderBar(QWidget *child, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, bool expand = true,
                      QWidget *parent = nullptr);

    bool expands() const { return m_expand; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_child;
    bool m_expand;
};

// The square 28 px button of panel headers: an icon of the kit's icon font
// (or a child in its place) on a framed surface. Without a press action it
// is disabled: the icon at 38 % opacity, the forbidden cursor, no action;
// its tooltip still shows.
class IdePanelHeaderIconButton : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString tooltip;
        QString icon;                   // icon font name, used without a child
        QWidget *child = nullptr;       // replaces the icon
        std::optional<QColor> color;    // 0xCCD5D2D0 when none
        double iconScale = 1.0;
    };

    IdePanelHeaderIconButton(const Options &options, std::function<void()> onPressed, QWidget *parent = nullptr);

    bool isPressEnabled() const { return bool(m_onPressed); }
    QColor iconColor() const;
    QString tooltipText() const { return m_options.tooltip; }
    OrvaneInkWell *inkWell() const { return m_well; }
    const Options &options() const { return m_options; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Options m_options;
    std::function<void()> m_onPressed;
    OrvaneInkWell *m_well;
};

} // namespace orvane
