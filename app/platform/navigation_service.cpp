/*
 * Keeps the root navigator in one weak, process-wide pointer, which turns null by itself when the
 * navigator is destroyed, so readers must check for null.
 */
#include "app/platform/navigation_service.h"

#include "app/platform/navigator.h"

#include <QPointer>

namespace orvane {
namespace {
QPointer<Navigator> &navigatorKeySlot()
{
    static QPointer<Navigator> key;
    return key;
}
} // namespace

void NavigationService::setNavigator(Navigator *navigator)
{
    navigatorKeySlot() = navigator;
}

Navigator *NavigationService::navigator()
{
    return navigatorKeySlot().data();
}

QWidget *NavigationService::currentContext()
{
    return navigatorKeySlot().data();
}

} // namespace orvane
