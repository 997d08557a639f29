/*
 * The one shared ProjectHooks, built on first use and handed out by reference.
 */
#include "app/project/project_hooks.h"

namespace orvane {

ProjectHooks &ProjectHooks::installed()
{
    static ProjectHooks hooks;
    return hooks;
}

} // namespace orvane
