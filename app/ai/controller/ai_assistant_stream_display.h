#pragma once

namespace orvane {

class AiAssistantCore;

// The live display of streaming replies. Its state is per chat and lives in
// the turn sessions; the unit reaches them through the core.
class AiAssistantStreamDisplay {
public:
    explicit AiAssistantStreamDisplay(AiAssistantCore &core);

private:
    AiAssistantCore &m_core;
};

} // namespace orvane
