#pragma once

#include "app/core/change_notifier.h"

namespace orvane {

class FindController;

// Which code editor's find controller the workbench drives, and whether its
// find bar is shown. The editor that was set up last is the one bound.
class ControllerFindInFile : public ChangeNotifier {
    Q_OBJECT
public:
    explicit ControllerFindInFile(QObject *parent = nullptr);
    ~ControllerFindInFile() override;

    bool isActive() const { return _isActive; }
    FindController *findController() const { return _findController; }

    // Takes over the controller and its own active state; notifies after
    // the frame.
    void bindRuruv(FindController *controller);
    // Only the bound controller is let go; the bar then closes.
    void unbindRuruv(FindController *controller);
    // Opens the bar on the bound controller; notifies at once, bound or not.
    void reveal();
    void dispose();

private:
    void _detachRuruvFind();
    void _onRuruvFindChanged();
    void _syncRuruvVisibility();
    void _deferNotifyListeners();

    bool _isActive = false;
    FindController *_findController = nullptr;
    int _findListenerId = 0;
    bool _notifyScheduled = false;
};

} // namespace orvane
