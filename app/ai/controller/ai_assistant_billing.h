#pragma once

namespace orvane {

class AiAssistantCore;

// Turn billing: rates and debits, the back-end calls, balance checks and the
// billed prompt optimisation. The per-turn billing state lives in the turn
// sessions.
class AiAssistantBilling {
public:
    explicit AiAssistantBilling(AiAssistantCore &core);

    // The signed-in user's personal agent key changed: running turns drop
    // their billing turn ids and run tokens.
    void onPersonalCursorApiKeyUpdated() { ++m_personalKeyUpdates; }
    int personalKeyUpdateCount() const { return m_personalKeyUpdates; }

    // A billed prompt optimisation runs; retry, delete and resend wait for it.
    bool _isOptimizingPrompt = false;

private:
    AiAssistantCore &m_core;
    int m_personalKeyUpdates = 0;
};

} // namespace orvane
