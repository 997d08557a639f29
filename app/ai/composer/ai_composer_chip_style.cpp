/*
 * Maps a menu category to the colour pair of its chip, and an agent mode to a translucent icon
 * background, through fixed tables without any state.
 */
#include "app/ai/composer/ai_composer_chip_style.h"

#include <cmath>

namespace orvane {

AiComposerChipColors AiComposerChipStyle::colorsFor(AiComposerSlashCategory category)
{
    switch (category) {
    case AiComposerSlashCategory::pages: return {0xFF4A3C2A, 0xFFE8D5B5};
    case AiComposerSlashCategory::files:
    case AiComposerSlashCategory::folders:
    case AiComposerSlashCategory::recent: return {0xFF2C3A52, 0xFFB7CBE8};
    case AiComposerSlashCategory::project: return {0xFF1F3A30, 0xFFB8E6C8};
    case AiComposerSlashCategory::otherProjects: return {0xFF443220, 0xFFF0D0A8};
    case AiComposerSlashCategory::pinnedProjects: return {0xFF3A3520, 0xFFE8DCA0};
    case AiComposerSlashCategory::commands: return {0xFF2E2E38, 0xFFD0D0D8};
    }
    // Reached for a value outside the enumerators; it gets the same colours as commands.
    return {0xFF2E2E38, 0xFFD0D0D8};
}

quint32 AiAgentModePresentation::iconBackground(AiAgentMode mode)
{
    quint32 rgb = 0xD5D2D0;
    switch (mode) {
    case AiAgentMode::auto_:
    case AiAgentMode::plan: rgb = 0xF7951F; break;
    case AiAgentMode::agent: rgb = 0xF26623; break;
    case AiAgentMode::debug:
    case AiAgentMode::multitask: rgb = 0xFBB03A; break;
    case AiAgentMode::ask: rgb = 0xD5D2D0; break;
    }
    // 0.22 * 255 is 56.1, rounded to 56 (0x38), so plan gives 0x38F7951F. The base colours leave
    // the top byte zero for this OR.
    const quint32 alpha = quint32(std::lround(0.22 * 255.0));
    return (alpha << 24) | rgb;
}

} // namespace orvane
