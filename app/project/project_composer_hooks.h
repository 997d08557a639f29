#pragma once

#include "app/ai/composer/ai_composer_project_hooks.h"

namespace orvane {

// The projects subsystem's file access and placeholder scan, in the form the
// composer's project rules read them.
AiComposerProjectHooks projectComposerHooks();

} // namespace orvane
