/*
 * Prepares a project's folder for the agent and keeps the stack resolved from it for later
 * readers. A turn enters with its own root, type and prompt; the path for the open project finds
 * the root itself and passes an empty prompt. Both run the same sequence of sign-in boot, design
 * identity and stack, and the result replaces the one held before. A turn that repeats its prompt
 * can refresh the stack alone.
 */
#include "app/ai/runner/ai_assistant_stack_infrastructure.h"

#include "app/ai/composer/ai_live_sign_in_boot_helper.h"
#include "app/ai/composer/orvane_stack_meta_helper.h"
#include "app/ai/controller/ai_assistant_core.h"
#include "app/ai/controller/ai_assistant_environment.h"
#include "app/ai/controller/ai_ide_port.h"
#include "app/core/errors.h"
#include "app/project/project_brand_identity_helper.h"
#include "app/workspace/cursor_agent_service.h"

namespace orvane {

AiAssistantStackInfrastructure::AiAssistantStackInfrastructure(AiAssistantCore &core,
                                                               const AiAssistantEnvironment &environment,
                                                               CursorAgentService &service)
    : m_core(core), m_environment(environment), m_service(service)
{
}

AiRunnerOwner AiAssistantStackInfrastructure::_owner() const { return {m_alive, m_core.aliveFlag()}; }

void AiAssistantStackInfrastructure::resolveStackMeta(const QString &projectRoot, const QString &projectTypeId)
{
    m_stackMeta = OrvaneStackMetaHelper::resolve(projectRoot, projectTypeId);
}

QCoro::Task<void> AiAssistantStackInfrastructure::prepareOrvaneCursorStackInfrastructure(QString projectRoot,
                                                                                     QString projectTypeId,
                                                                                     QString userPrompt)
{
    // Taken before the first wait and asked after each one, because the members used next may be
    // gone by then.
    const AiRunnerOwner owner = _owner();
    // Both steps only tidy the project for the agent: a turn never fails
    // because one of them could not read or write.
    try {
        QCoro::Task<bool> boot = AiLiveSignInBootHelper::applyIfNeeded(projectRoot, projectTypeId, userPrompt);
        co_await std::move(boot);
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("_prepareOrvaneCursorStackInfrastructure"),
                                    errorWithStack(errorText(std::current_exception())));
    }
    if (owner.gone())
        co_return;
    // Read after the first wait, so it is the project open at this point. With none open, an empty
    // model supplies blank fields and the step still runs.
    const ProjectModel project = m_environment.openProject().value_or(ProjectModel());
    try {
        QCoro::Task<bool> identity = ProjectBrandIdentityHelper::ensureIdentityDna(
            project.description, project.uid, project.name, projectRoot, projectTypeId, userPrompt);
        co_await std::move(identity);
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("_prepareOrvaneCursorStackInfrastructure"),
                                    errorWithStack(errorText(std::current_exception())));
    }
    if (owner.gone())
        co_return;
    // Comes last, so it sees the folder as the two steps left it, and it runs even when both
    // failed.
    m_stackMeta = OrvaneStackMetaHelper::resolve(projectRoot, projectTypeId);
}

QCoro::Task<void> AiAssistantStackInfrastructure::ensureOrvaneStackInfrastructureForOpenProject()
{
    // The agent workspace's root first: it is the folder the turns run in.
    QString root = m_service.attachedWorkspaceRoot().value_or(QString()).trimmed();
    // The IDE's root is used when the agent has no workspace attached or its root is blank.
    if (root.isEmpty())
        root = m_environment.ide().projectRoot().value_or(QString()).trimmed();
    if (root.isEmpty())
        co_return;
    // The two steps catch their own failures, but resolving the stack does not: an exception from
    // it ends here.
    try {
        QCoro::Task<void> prepare = prepareOrvaneCursorStackInfrastructure(
            root, m_core._selectedProjectTypeId().value_or(QString()), QString());
        co_await std::move(prepare);
    } catch (...) {
        AiAssistantCore::logFailure(QStringLiteral("ensureOrvaneStackInfrastructureForOpenProject"),
                                    errorWithStack(errorText(std::current_exception())));
    }
}

} // namespace orvane
