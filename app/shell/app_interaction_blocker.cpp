#include "app/shell/app_interaction_blocker.h"

#include <QVBoxLayout>

namespace orvane {

AppInteractionBlocker::AppInteractionBlocker(QWidget *child, QWidget *parent) : QWidget(parent), m_child(child)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child) {
        layout->addWidget(child);
        // Focus given to the layer goes to what it shows.
        setFocusProxy(child);
    }
}

} // namespace orvane
