#pragma once

#include "app/ai/model/ai_agent_mode.h"
#include "app/ai/model/ai_composer_chip.h"

#include <QtGlobal>

namespace orvane {

// Background and foreground of a pill or context chip, 32-bit ARGB.
struct AiComposerChipColors {
    quint32 background = 0;
    quint32 foreground = 0;

    friend bool operator==(const AiComposerChipColors &, const AiComposerChipColors &) = default;
};

class AiComposerChipStyle {
public:
    static AiComposerChipColors colorsFor(AiComposerSlashCategory category);
};

class AiAgentModePresentation {
public:
    // The mode's base colour at alpha 0.22, behind its icon in the mode menu.
    static quint32 iconBackground(AiAgentMode mode);
};

} // namespace orvane
