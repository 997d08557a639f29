#pragma once

#include "app/core/slot_table.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

namespace orvane {

class ChangeNotifier;
class OrvaneToolbarBackButton;

// The window-bar toolbar of the dashboard's sub-screens: a back button named
// after the screen below on the route stack (or after the open project when
// that is the editor), a drag region with an optional centre element, and
// the screen's actions.
class OrvaneDashboardSubviewToolbar : public QWidget {
    Q_OBJECT
public:
    // The open project lives above this layer; start-up tells where to read
    // its name and when it changes. Unset: no project is open.
    struct OpenProjectSource {
        std::function<std::optional<QString>()> name;
        std::function<ChangeNotifier *()> notifier;

        ORVANE_SLOTS("OrvaneDashboardSubviewToolbar.OpenProjectSource", name, notifier)
    };
    static void setOpenProjectSource(OpenProjectSource source);
    static const OpenProjectSource &openProjectSource();

    OrvaneDashboardSubviewToolbar(std::function<void()> onBack, QWidget *centre = nullptr,
                                  const QList<QWidget *> &actions = {}, QWidget *parent = nullptr);

    OrvaneToolbarBackButton *backButton() const { return m_back; }
    // Re-reads the route stack and the open project.
    void refreshBackLabel();

private:
    OrvaneToolbarBackButton *m_back;
};

// A sub-screen toolbar with only the back button and the drag region.
class OrvaneToolbarBackBar : public OrvaneDashboardSubviewToolbar {
    Q_OBJECT
public:
    explicit OrvaneToolbarBackBar(std::function<void()> onBack, QWidget *parent = nullptr)
        : OrvaneDashboardSubviewToolbar(std::move(onBack), nullptr, {}, parent)
    {
    }
};

} // namespace orvane
