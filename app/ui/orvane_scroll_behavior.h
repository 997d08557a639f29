#pragma once

#include <QtCore/qnamespace.h>

class QAbstractScrollArea;
class QWidget;

namespace orvane {

class OrvaneScrollController;

// Decides which scrollables get a scrollbar and edge fades. buildScrollbar()
// is asked for every scrollable (its area, controller and axis) and answers
// the widget to place: the area itself or a wrapper around it.
class OrvaneScrollBehavior {
public:
    virtual ~OrvaneScrollBehavior() = default;
    // Vertical: the area faded at its edges (36 px) with the safe scrollbar;
    // horizontal: unchanged, without a scrollbar.
    virtual QWidget *buildScrollbar(QAbstractScrollArea *area, OrvaneScrollController *controller,
                                    Qt::Orientation axis) const;
};

// Fades only (no application scrollbar), on either axis when edgeFade is set.
class OrvaneLocalScrollbarScrollBehavior : public OrvaneScrollBehavior {
public:
    explicit OrvaneLocalScrollbarScrollBehavior(bool edgeFade) : m_edgeFade(edgeFade) {}
    bool edgeFade() const { return m_edgeFade; }
    QWidget *buildScrollbar(QAbstractScrollArea *area, OrvaneScrollController *controller,
                            Qt::Orientation axis) const override;

private:
    bool m_edgeFade;
};

// Leaves every scrollable unchanged; forDialogs() also switches scrollbars
// off, as dialog content wants.
class OrvanePlainScrollBehavior : public OrvaneScrollBehavior {
public:
    static OrvanePlainScrollBehavior forDialogs();
    bool scrollbars() const { return m_scrollbars; }
    bool overscroll() const { return m_overscroll; }
    QWidget *buildScrollbar(QAbstractScrollArea *area, OrvaneScrollController *controller,
                            Qt::Orientation axis) const override;

private:
    bool m_scrollbars = true;
    bool m_overscroll = true;
};

} // namespace orvane
