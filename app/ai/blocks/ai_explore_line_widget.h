#pragma once

#include "app/ai/model/ai_activity_item.h"

#include <QString>
#include <QWidget>

namespace orvane {

class OrvaneClickable;

// One explore action of a group: its verb and what it acted on, the latter
// underlined and clickable when it names a project file or an https page.
class AiExploreLineWidget : public QWidget {
    Q_OBJECT
public:
    struct LabelParts {
        QString rest;
        QString verb;
        friend bool operator==(const LabelParts &, const LabelParts &) = default;
    };

    AiExploreLineWidget(const AiExploreActivity &explore, bool shimmering, QWidget *parent = nullptr);

    // Cuts the label after the first verb prefix it starts with; a label
    // without one is all rest.
    static LabelParts splitLabel(const QString &label);

    // Nothing is shown when label, query and target are all blank.
    bool isBlank() const { return m_blank; }
    // The verb, a blank when both parts are there, then the rest.
    QString text() const;
    const LabelParts &parts() const { return m_parts; }
    bool isClickable() const { return m_clickable; }
    bool isRestUnderlined() const { return m_clickable; }
    bool isShimmering() const { return m_shimmering; }
    // The area that takes the taps; none for a blank line.
    OrvaneClickable *tapArea() const { return m_tapArea; }
    // What is drawn at the current width, at most two lines.
    QStringList shownLines() const;

private:
    void _open();

    AiExploreActivity m_explore;
    LabelParts m_parts;
    bool m_blank = false;
    bool m_clickable = false;
    bool m_shimmering = false;
    OrvaneClickable *m_tapArea = nullptr;
    QWidget *m_textView = nullptr;
};

} // namespace orvane
