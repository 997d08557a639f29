#include "app/core/app_container.h"

namespace orvane {

AppContainer &appContainer()
{
    static AppContainer container;
    return container;
}

} // namespace orvane
