#pragma once

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace orvane {

class OrvaneInkWell;

// One segmented choice of settings panels and forms. A disabled chip shows
// the forbidden cursor, ignores taps and never takes the hover look. An
// icon-only chip is square: (top inset + 14 + bottom inset) x 1.3 a side.
class OrvaneOptionChip : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool selected = false;
        QString label;
        QString icon;                     // icon font name, empty for none
        std::optional<QString> tooltip;
        bool enabled = true;
        QMarginsF insets = QMarginsF(8, 8, 8, 8);
        double iconSize = 14.0;
    };

    OrvaneOptionChip(const Options &options, std::function<void()> onTap, QWidget *parent = nullptr);

    const Options &options() const { return m_options; }
    bool isHovered() const { return m_hovered; }
    bool isIconOnly() const { return !m_options.icon.isEmpty() && m_options.label.isEmpty(); }
    double squareDimension() const;
    OrvaneInkWell *inkWell() const { return m_well; }

    QColor surfaceColor() const;
    QColor contentColor() const;
    QColor borderColor() const;
    int labelWeight() const { return m_options.selected ? 700 : 600; }
    double labelSize() const;

    void setSelected(bool selected);
    void setChipEnabled(bool enabled);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void applyState();
    void setHovered(bool hovered);
    void watchWindow();
    void followTextSize();

    Options m_options;
    std::function<void()> m_onTap;
    OrvaneInkWell *m_well;
    QWidget *m_content;
    QMetaObject::Connection m_tapConnection;
    bool m_hovered = false;
    // The label follows its window's height: the window it was measured in
    // and the text size the layout last heard of.
    QPointer<QWidget> m_window;
    double m_measuredLabelSize = 0.0;
};

// The 0xFF1A1A26 tray with a 2 px border that groups chips.
class OrvaneChipTray : public QWidget {
    Q_OBJECT
public:
    explicit OrvaneChipTray(QWidget *child, const QMarginsF &insets = QMarginsF(8, 8, 8, 8),
                            QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Chips in a row with `spacing` between neighbours; with expand every chip
// takes an equal share of the width.
class OrvaneOptionChipRow : public QWidget {
    Q_OBJECT
public:
    OrvaneOptionChipRow(const QList<QWidget *> &children, double spacing, bool inTray = false, bool expand = false,
                        QWidget *parent = nullptr);
};

// "Off" and "On" chips for one boolean; a tap on either reports its value,
// also when it is already the current one.
class OrvaneBooleanChipRow : public OrvaneOptionChipRow {
    Q_OBJECT
public:
    OrvaneBooleanChipRow(bool value, std::function<void(bool)> onChanged, bool enabled = true,
                         const QString &offLabel = QStringLiteral("Off"), const QString &onLabel = QStringLiteral("On"),
                         bool inTray = false, QWidget *parent = nullptr);

    OrvaneOptionChip *offChip() const { return m_off; }
    OrvaneOptionChip *onChip() const { return m_on; }

private:
    OrvaneBooleanChipRow(std::pair<OrvaneOptionChip *, OrvaneOptionChip *> chips, bool inTray, QWidget *parent);

    OrvaneOptionChip *m_off;
    OrvaneOptionChip *m_on;
};

} // namespace orvane
