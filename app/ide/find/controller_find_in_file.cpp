/*
 * Follows one find controller at a time and mirrors its active state for listeners of this object.
 * Binding and changes reported by the controller end in a notification put off until after the
 * frame, while reveal() notifies at once. The listener registered on the controller captures this
 * object, so it is removed before another controller is bound and on destruction.
 */
#include "app/ide/find/controller_find_in_file.h"

#include "app/core/after_frame.h"

#include "scrivet/core/scrivet_controller.h"
#include "scrivet/find/find_controller.h"

namespace orvane {

ControllerFindInFile::ControllerFindInFile(QObject *parent) : ChangeNotifier(parent) {}

ControllerFindInFile::~ControllerFindInFile() { _detachRuruvFind(); }

void ControllerFindInFile::bindRuruv(FindController *controller)
{
    if (controller == _findController) {
        _syncRuruvVisibility();
        return;
    }
    _detachRuruvFind();
    _findController = controller;
    if (_findController)
        _findListenerId = _findController->addListener([this] { _onRuruvFindChanged(); });
    _syncRuruvVisibility();
    // Needed even if the active state did not change, since the controller did; a notification
    // already scheduled by the sync is not doubled.
    _deferNotifyListeners();
}

void ControllerFindInFile::unbindRuruv(FindController *controller)
{
    // An editor that goes away after another was bound must not unbind the newer one.
    if (!controller || controller != _findController)
        return;
    _detachRuruvFind();
    _isActive = false;
    _deferNotifyListeners();
}

void ControllerFindInFile::reveal()
{
    if (_findController) {
        _findController->setActive(true);
        _isActive = true;
    }
    notifyListeners();
}

void ControllerFindInFile::dispose() { _detachRuruvFind(); }

void ControllerFindInFile::_detachRuruvFind()
{
    // Clearing the pointer afterwards makes a second call harmless, as when the destructor runs
    // after dispose(). The active state is left to the caller.
    if (_findController)
        _findController->removeListener(_findListenerId);
    _findController = nullptr;
    _findListenerId = 0;
}

void ControllerFindInFile::_onRuruvFindChanged() { _syncRuruvVisibility(); }

void ControllerFindInFile::_syncRuruvVisibility()
{
    // The controller may notify without a change of its active state; that is not passed on.
    if (!_findController || _findController->isActive() == _isActive)
        return;
    _isActive = _findController->isActive();
    _deferNotifyListeners();
}

void ControllerFindInFile::_deferNotifyListeners()
{
    if (_notifyScheduled)
        return;
    _notifyScheduled = true;
    afterFrame(this, [this] {
        // Cleared before notifying, so that a change made by a listener can schedule the next
        // notification.
        _notifyScheduled = false;
        notifyListeners();
    });
}

} // namespace orvane
