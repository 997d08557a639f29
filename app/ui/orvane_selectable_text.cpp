#include "app/ui/orvane_selectable_text.h"

#include "app/core/after_frame.h"

#include <QChildEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace orvane {

OrvaneSelectableText::OrvaneSelectableText(const QString &text, std::optional<TextStyleSpec> style, QWidget *parent)
    : OrvaneTextField(new OrvaneTextController(text), parent), m_ownController(controller())
{
    m_ownController->setParent(this);
    FieldDecoration collapsed;
    collapsed.collapsed = true;
    collapsed.contentPadding = QMarginsF();
    setDecoration(collapsed);
    if (style)
        setTextStyle(*style);
    setReadOnly(true).setShowCursor(false).setAutofocus(false).setMaxLines(std::nullopt).setRoundedSelection(true);
}

void OrvaneSelectableText::setText(const QString &text)
{
    if (text == m_ownController->text())
        return;
    m_ownController->setValue(TextEditingValue{text, TextSelection::collapsed(0), TextRange{}});
}

QString OrvaneSelectableText::text() const { return m_ownController->text(); }

OrvaneSelectionArea::OrvaneSelectionArea(QWidget *child, bool enabled, QWidget *parent)
    : QWidget(parent), m_child(child), m_enabled(enabled)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
        child->installEventFilter(this);
    }
    QPointer<OrvaneSelectionArea> self(this);
    afterFrame(this, [self] {
        if (self && !self->m_ready) {
            self->m_ready = true;
            self->apply();
        }
    });
    apply();
}

void OrvaneSelectionArea::apply()
{
    if (!m_child)
        return;
    const bool selectable = m_enabled && m_ready;
    for (QLabel *label : m_child->findChildren<QLabel *>()) {
        label->setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                                  : Qt::NoTextInteraction);
        label->setContextMenuPolicy(selectable ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    }
    if (auto *label = qobject_cast<QLabel *>(m_child))
        label->setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
}

bool OrvaneSelectionArea::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)
        apply();
    return QWidget::eventFilter(watched, event);
}

} // namespace orvane
