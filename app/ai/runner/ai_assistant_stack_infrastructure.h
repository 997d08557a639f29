#pragma once

#include "app/ai/controller/ai_open_project_infrastructure.h"
#include "app/ai/model/ai_project_records.h"
#include "app/ai/runner/ai_runner_owner.h"

#include <QString>

#include <memory>
#include <optional>

namespace orvane {

class AiAssistantCore;
class AiAssistantEnvironment;
class CursorAgentService;

// What the open project gets before the agent works in it: the generated
// app's live boot loses a leftover template sign-in screen, the design
// identity is written (locked by the first request), then the project's
// stack is resolved for the task messages. Each step writes only what
// changed; a step that fails is logged and the turn goes on.
class AiAssistantStackInfrastructure final : public AiOpenProjectInfrastructure {
public:
    AiAssistantStackInfrastructure(AiAssistantCore &core, const AiAssistantEnvironment &environment,
                                   CursorAgentService &service);
    ~AiAssistantStackInfrastructure() override { *m_alive = false; }

    QCoro::Task<void> ensureOrvaneStackInfrastructureForOpenProject() override;
    // The three steps for the project at `projectRoot`, before a turn.
    QCoro::Task<void> prepareOrvaneCursorStackInfrastructure(QString projectRoot, QString projectTypeId,
                                                             QString userPrompt);
    // The stack alone, when a turn sends the same prompt again.
    void resolveStackMeta(const QString &projectRoot, const QString &projectTypeId);

    // The open project's stack as the last turn start resolved it; its
    // overlays close the task message's binding sections. None while no
    // stack is known.
    const std::optional<OrvaneStackMetaModel> &stackMeta() const { return m_stackMeta; }
    void setStackMeta(std::optional<OrvaneStackMetaModel> meta) { m_stackMeta = std::move(meta); }

private:
    AiRunnerOwner _owner() const;

    AiAssistantCore &m_core;
    const AiAssistantEnvironment &m_environment;
    CursorAgentService &m_service;
    std::optional<OrvaneStackMetaModel> m_stackMeta;
    // The steps wait on files: this object may be gone when they resume.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace orvane
