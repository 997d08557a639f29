/*
 * Turns a request into a JSON body, posts it with re-sends, then long-polls the run's event log
 * into a stream. sendTurn chains buildTurnBody, startTurn and pollEvents, while
 * fetchRunEventsSince joins at pollEvents with a later sequence number. The host's callbacks may
 * be empty, so each is tested before it is called. Streams capture the service by pointer, so it
 * and its gateway client must outlive them.
 */
#include "app/workspace/cursor_agent_service.h"

#include "app/ai/composer/ai_cancel_policy_helper.h"
#include "app/core/app_container.h"
#include "app/core/async.h"
#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/platform/background_isolate_helper.h"
#include "app/workspace/ai_cursor_durable_checkpoint_helper.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/workspace/controller_cursor_workspace.h"
#include "app/workspace/cursor_stream_parser.h"
#include "app/workspace/embedded_workspace_transport.h"
#include "app/workspace/workspace_gateway_client.h"
#include "app/workspace/workspace_gateway_rules.h"

namespace orvane {

using Rules = WorkspaceGatewayRules;

namespace {

CursorStreamEvent errorEvent(const QString &message)
{
    CursorStreamEvent event = CursorStreamEvent::make(CursorStreamEventKind::error);
    event.errorMessage = message;
    return event;
}

bool isQueuedReason(const QString &reason)
{
    // These two reasons get a default delay in startTurn even when the capacity rule offers none,
    // and they are shown to queue listeners.
    return reason == QLatin1String("workspace_busy") || reason == QLatin1String("project_runner_busy");
}

// A blank value leaves the key out altogether. The trimmed flag affects only what is written: with
// false, " a " is stored with its spaces.
void setWhenNotBlank(Json &body, const char *key, const std::optional<QString> &value, bool trimmed)
{
    if (value && !value->trimmed().isEmpty())
        body[key] = (trimmed ? value->trimmed() : *value).toStdString();
}

} // namespace

CursorAgentService::CursorAgentService(WorkspaceGatewayClient &client, CursorAgentHost host)
    : m_client(client), m_host(std::move(host))
{
}

CursorAgentService &CursorAgentService::instance()
{
    // Built on the first call with an empty host; the callbacks are filled in afterwards through
    // host().
    static CursorAgentService service(WorkspaceGatewayClient::instance());
    return service;
}

// A non-blank given id wins, then the selected project's id, both trimmed. Whitespace alone counts
// as no id, so callers can pass an empty string to mean the selected project.
std::optional<QString> CursorAgentService::projectIdFor(const QString &given) const
{
    if (!given.trimmed().isEmpty())
        return given.trimmed();
    if (m_host.selectedProject) {
        if (const auto selected = m_host.selectedProject(); selected && !selected->id.trimmed().isEmpty())
            return selected->id.trimmed();
    }
    return std::nullopt;
}

Json CursorAgentService::gatewayCredentialFields(const std::optional<QString> &apiKey,
                                                 const std::optional<QString> &runToken)
{
    Json fields = Json::object();
    setWhenNotBlank(fields, "runToken", runToken, true);
    setWhenNotBlank(fields, "apiKey", apiKey, true);
    return fields;
}

Json CursorAgentService::buildTurnBody(const CursorTurnRequest &r) const
{
    Json body = Json::object();
    body["message"] = r.message.toStdString();
    body["model"] = r.model.toStdString();
    body["mode"] = r.mode.toStdString();
    setWhenNotBlank(body, "agentId", r.agentId, false);
    if (r.agents)
        body["agents"] = *r.agents;
    body["autoReview"] = r.autoReview;
    body["force"] = true;
    body["sandbox"] = false;
    body["orvaneTools"] = r.orvaneTools;
    const auto selected = m_host.selectedProject ? m_host.selectedProject() : std::nullopt;
    // The key is present in every body: without a selected project or a type it holds JSON null,
    // unlike the optional fields below, which are left out.
    body["projectTypeId"] = selected && selected->typeId ? Json(selected->typeId->toStdString()) : Json();
    body["orvaneSkillEnabled"] = m_host.orvaneSkillEnabled ? m_host.orvaneSkillEnabled() : false;
    if (r.idempotencyKey)
        body["idempotencyKey"] = r.idempotencyKey->toStdString();
    if (r.stickyChatId)
        body["stickyChatId"] = r.stickyChatId->toStdString();
    if (r.modelParams) {
        Json params = Json::array();
        for (const auto &param : r.modelParams->toSdkParams())
            params.push_back(Json{{"id", param.value(QStringLiteral("id")).toStdString()},
                                  {"value", param.value(QStringLiteral("value")).toStdString()}});
        body["modelParams"] = params;
    }
    // An engaged but empty list still writes an empty array; only an absent one omits the key.
    if (r.images) {
        Json images = Json::array();
        for (const auto &image : *r.images)
            images.push_back(image.toJson());
        body["images"] = images;
    }
    // Matches the sequence number 0 from which sendTurn begins polling.
    body["resumeAfterSeq"] = 0;
    const Json credentials = gatewayCredentialFields(r.apiKey, r.runToken);
    for (auto it = credentials.begin(); it != credentials.end(); ++it)
        body[it.key()] = it.value();
    setWhenNotBlank(body, "conversationHistory", r.conversationHistory, true);
    return body;
}

CursorEventStream CursorAgentService::sendTurn(CursorTurnRequest request)
{
    // The root in the request decides first; the selected project is used only when the root
    // yields no id.
    std::optional<QString> projectId = CloudWorkspaceHelper::projectIdFromRoot(request.projectRoot);
    if (!projectId)
        projectId = projectIdFor(QString());
    if (!projectId)
        return CursorEventStream::of({errorEvent(QStringLiteral("missing_project"))});
    // Built at the call, so a project or skill setting changed later does not alter this turn. The
    // values are copied into the closure because the request is gone once sendTurn returns. The
    // coroutine reads its captures from the closure object, which must therefore live until the
    // coroutine ends.
    const Json body = buildTurnBody(request);
    const QString project = *projectId;
    const QString sticky = request.stickyChatId.value_or(QString()).trimmed();
    return CursorEventStream([this, body, project, sticky](std::shared_ptr<CursorEventSink> sink) -> QCoro::Task<void> {
        Subscription queue = m_client.addQueueListener(project, [this](const QString &reason) {
            if (m_host.noteRunnerQueueState)
                m_host.noteRunnerQueueState(reason);
        });
        Json reply;
        // The failure is kept rather than handled in the catch block, so that the listener and the
        // wait display are cleared on both outcomes.
        std::exception_ptr failure;
        try {
            reply = co_await startTurn(project, body, [this] {
                return m_host.isTurnCancelledForCloudStart && m_host.isTurnCancelledForCloudStart();
            });
        } catch (...) {
            failure = std::current_exception();
        }
        // Queue reasons matter only while the start is pending; after this, the polling phase
        // reports through the sink.
        queue.cancel();
        if (m_host.clearRunnerWait)
            m_host.clearRunnerWait();
        // A failed start reaches the listener as an error event followed by a normal end, whereas
        // pollEvents reports its request failures through sink->fail.
        if (failure) {
            sink->emitEvent(errorEvent(errorText(failure)));
            sink->end();
            co_return;
        }
        // Only a JSON true counts, not the text "true", and a blank chat id suppresses the note.
        if (jsonMember(reply, "agentBranch") == Json(true) && !sticky.isEmpty() && m_host.noteAgentBranchOpened)
            m_host.noteAgentBranchOpened(sticky, project);
        const QString runId = jsonText(reply, "runId");
        // Without a run id there is no event log to poll, so even an accepted start ends as an
        // error here.
        if (runId.isEmpty()) {
            sink->emitEvent(errorEvent(QStringLiteral("run_start_failed")));
            sink->end();
            co_return;
        }
        co_await pollEvents(sink, project, runId, 0);
    });
}

// Sends the start until it succeeds, is cancelled, meets an error that is not re-sent, or exhausts
// its limits; each giving-up path rethrows the latest failure. Parameters are taken by value
// because they must survive the suspensions. isCancelled is called without a test, so it must not
// be empty.
QCoro::Task<Json> CursorAgentService::startTurn(QString projectId, Json body, std::function<bool()> isCancelled)
{
    const qint64 start = Clock::instance().nowMs();
    qint64 attempt = 1;
    // A body may bring its own attempt number. Starting from 1, runner failures are re-sent as
    // attempts 2 and 3, then no more; a body that starts at 3 gets no such re-send.
    if (const auto given = jsonLenientInt(Json(jsonText(body, "attempt").toStdString())))
        attempt = *given;
    // Counts failures that got past the runner branch, so the first one asks the capacity rule
    // with 0.
    int capacity = 0;
    for (;;) {
        // C++ does not allow co_await inside a catch handler, so the exception is carried out of
        // it before any delay.
        std::exception_ptr failure;
        try {
            co_return co_await m_client._send(QStringLiteral("POST"), QStringLiteral("/v1/turns"), projectId, body,
                                              startTurnTimeoutMs);
        } catch (...) {
            failure = std::current_exception();
        }
        // Errors of other kinds are passed on at once, without a delay or a look at their text.
        if (!Rules::isStateError(failure))
            std::rethrow_exception(failure);
        const QString reason = Rules::queueReasonFor(failure);
        const QString text = errorText(failure);
        // A start the user cancelled is never sent again.
        if (isCancelled())
            std::rethrow_exception(failure);
        // This path is bounded by the attempt number, not by the time budget. The raised number
        // goes into the body so that the gateway receives it with the re-send.
        if ((text.contains(QLatin1String("runner_failed")) || text.contains(QLatin1String("runner_unreachable"))) &&
            attempt < 3) {
            ++attempt;
            body["attempt"] = attempt;
            m_client.notifyQueueListeners(projectId, QStringLiteral("pod_booting"));
            co_await Clock::delay(2000);
            // The user may have cancelled during the two seconds, so the check is repeated before
            // sending.
            if (isCancelled())
                std::rethrow_exception(failure);
            continue;
        }
        // The capacity rule's delay takes precedence; the fixed 2000 ms serves only queued reasons
        // for which it gives none. With neither, the failure is final.
        std::optional<qint64> delay = Rules::capacityRetryDelay(capacity, failure);
        if (!delay && isQueuedReason(reason))
            delay = 2000;
        ++capacity;
        if (!delay)
            std::rethrow_exception(failure);
        const auto parsed = Rules::parseHttpError(text);
        const qint64 elapsed = Clock::instance().nowMs() - start;
        // Failures that are neither queued nor busy wait silently and are held only to the budget.
        // The others also tell the queue listeners what is being waited for.
        if (!isQueuedReason(reason) && !(parsed && Rules::isBusyCode(parsed->error))) {
            // Elapsed time includes the requests themselves. At 898000 ms a 2000 ms delay just
            // fits the 900000 budget; at 899000 it does not, and the failure is rethrown without
            // waiting.
            if (elapsed + *delay > startBudgetMs)
                std::rethrow_exception(failure);
        } else {
            // The parsed error code stands in when no queue reason was found, so listeners still
            // get a text.
            const QString shown = reason.isEmpty() && parsed ? parsed->error : reason;
            if (!shown.isEmpty())
                m_client.notifyQueueListeners(projectId, shown);
            if (isCancelled() || elapsed + *delay > startBudgetMs)
                std::rethrow_exception(failure);
        }
        co_await Clock::delay(*delay);
        if (isCancelled())
            std::rethrow_exception(failure);
    }
}

// Ends on an own done or error event, a final status, a closed sink, a failure that is not
// retried, or too long without events. Repeated requests continue from seq, the highest sequence
// number delivered so far.
QCoro::Task<void> CursorAgentService::pollEvents(std::shared_ptr<CursorEventSink> sink, QString projectId,
                                                 QString runId, qint64 afterSeq)
{
    // A negative start is raised to 0.
    qint64 seq = std::max<qint64>(afterSeq, 0);
    // Moves forward only after a poll that delivered events; successful but empty polls do not
    // extend the limit.
    qint64 lastProgress = Clock::instance().nowMs();
    int asleep = 0;
    int timeouts = 0;
    for (;;) {
        // The listener may close the sink while it is paused, hence the check straight after the
        // wait.
        co_await sink->waitWhilePaused();
        if (sink->isClosed())
            co_return;
        if (Clock::instance().nowMs() - lastProgress >= noProgressLimitMs) {
            // Ends the stream without a done or error event, so a listener can tell this from a
            // run that reported its end.
            sink->end();
            co_return;
        }
        const qint64 requestStart = Clock::instance().nowMs();
        // The requested wait of 8 s is well below the 22 s request timeout, which leaves an idle
        // poll 14 s to answer before it counts as timed out.
        const QString path = QStringLiteral("/v1/runs/") + WorkspaceGatewayClient::encodePathComponent(runId) +
                             QStringLiteral("/events?after=%1&wait=%2").arg(seq).arg(pollWaitMs);
        Json reply;
        std::exception_ptr failure;
        try {
            reply = co_await m_client._send(QStringLiteral("GET"), path, projectId, std::nullopt, pollTimeoutMs,
                                            sink->cancelSignal());
        } catch (...) {
            failure = std::current_exception();
        }
        // Checked before the failure, so a request cut short by closing the sink is not reported
        // as an error.
        if (sink->isClosed())
            co_return;
        if (failure) {
            if (!Rules::isRetryablePollError(failure)) {
                sink->fail(failure);
                co_return;
            }
            // Five of these in a row are retried and the sixth ends the stream; a different
            // failure or a successful poll starts the count again.
            if (errorText(failure).contains(QLatin1String("runner_asleep"))) {
                if (++asleep >= 6) {
                    sink->fail(failure);
                    co_return;
                }
            } else {
                asleep = 0;
            }
            if (Rules::isTimeoutError(failure)) {
                // The eighth timeout in a row is fatal only if the client also considers the
                // gateway unreachable. Otherwise counting restarts and polling goes on, still
                // subject to the no-progress limit.
                if (++timeouts >= 8) {
                    if (m_client.isUnreachable()) {
                        sink->fail(std::make_exception_ptr(
                            OrvaneError(OrvaneError::Kind::Timeout, QStringLiteral("workspace_gateway_unreachable"))));
                        co_return;
                    }
                    timeouts = 0;
                }
            } else {
                timeouts = 0;
            }
            // Keeps quick failures from becoming a tight loop. seq is unchanged, so the next
            // request asks for the same events.
            co_await Clock::delay(500);
            continue;
        }
        // The parser is passed as a plain function with one JSON argument, so the sequence
        // position has to travel with the events.
        Json input = Json::object();
        input["afterSeq"] = seq;
        input["events"] = jsonMember(reply, "events");
        const QList<CursorStreamEvent> events = co_await BackgroundIsolateHelper::instance().run(
            &parseWorkspacePollEvents, input, BackgroundRunOptions{0, true});
        bool emitted = false;
        for (const CursorStreamEvent &event : events) {
            // Checked for each event, because the listener may close the sink during parsing or in
            // response to the previous event.
            if (sink->isClosed())
                co_return;
            sink->emitEvent(event);
            emitted = true;
            // The position only rises: at 7, an event numbered 5 leaves it at 7. An event without
            // a number is delivered but does not move it.
            if (event.seq && *event.seq > seq)
                seq = *event.seq;
            // The end of another run, should its log hold one, ends nothing here.
            const QString named = event.runId.value_or(QString()).trimmed();
            // An event that names no run is taken as this run's own.
            const bool ownEvent = named.isEmpty() || named == runId.trimmed();
            // Returning here keeps the status check below from adding a second done event.
            if (ownEvent && (event.kind == CursorStreamEventKind::done || event.kind == CursorStreamEventKind::error)) {
                sink->end();
                co_return;
            }
        }
        // Covers a run whose log held no closing event. The added event is of kind done even for
        // an error or a cancellation, so its runStatus carries the real result.
        const QString status = jsonText(reply, "status");
        if (status == QLatin1String("finished") || status == QLatin1String("error") ||
            status == QLatin1String("cancelled")) {
            CursorStreamEvent done = CursorStreamEvent::make(CursorStreamEventKind::done);
            done.runId = runId;
            done.runStatus = status;
            sink->emitEvent(done);
            sink->end();
            co_return;
        }
        if (emitted)
            lastProgress = Clock::instance().nowMs();
        // After events, a short pause lets more gather. An empty answer within a second is
        // followed by 400 ms, so a gateway that does not hold the request is not hammered; a
        // longer wait polls again at once.
        if (emitted)
            co_await Clock::delay(150);
        else if (Clock::instance().nowMs() - requestStart < 1000)
            co_await Clock::delay(400);
        // Both counters measure consecutive failures, so a successful poll clears them.
        asleep = 0;
        timeouts = 0;
    }
}

QCoro::Task<bool> CursorAgentService::cancelRun(QString runId, QString projectId, QString billingTurnId)
{
    const std::optional<QString> project = projectIdFor(projectId);
    if (!project)
        co_return false;
    // Captures nothing and takes its values as parameters, which are copied into the coroutine
    // frame; captured values would depend on the closure staying alive.
    auto cancel = [](WorkspaceGatewayClient *client, QString project, QString runId,
                     QString turnId) -> QCoro::Task<bool> {
        // A billing turn id takes precedence, and the run id is then not used.
        if (!turnId.trimmed().isEmpty())
            co_await client->cancelTurn(project, turnId);
        else
            co_await client->cancelRun(project, runId);
        co_return true;
    };
    co_return co_await AiCancelPolicyHelper::cancelRunWithDeadline(cancel(&m_client, *project, runId, billingTurnId));
}

// Yields the default record, with an unknown lifecycle, when there is no project or when the
// request fails or runs out of time; callers cannot tell these cases apart.
QCoro::Task<AiCursorRunProbe> CursorAgentService::probeRunLifecycle(QString runId, qint64 timeoutMs, QString projectId)
{
    const std::optional<QString> project = projectIdFor(projectId);
    if (!project)
        co_return AiCursorRunProbe{};
    try {
        const Json reply = co_await withTimeout(m_client.probeRun(*project, runId), timeoutMs);
        AiCursorRunProbe probe;
        const QString status = jsonText(reply, "status");
        // Left empty when the reply has no status, so a missing one differs from a blank one.
        if (jsonHas(reply, "status"))
            probe.status = status;
        // The three final statuses are those that end pollEvents, and each counts as finished even
        // without the flag.
        probe.finished = jsonMember(reply, "finished") == Json(true) || status == QLatin1String("finished") ||
                         status == QLatin1String("error") || status == QLatin1String("cancelled");
        probe.unfinishedLog = jsonMember(reply, "unfinishedLog") == Json(true);
        probe.lifecycle = AiCursorDurableCheckpointHelper::lifecycleFromProbe(probe.finished, probe.status,
                                                                              probe.unfinishedLog);
        co_return probe;
    } catch (...) {
        co_return AiCursorRunProbe{};
    }
}

// Without a project the stream is empty, not an error as in sendTurn.
CursorEventStream CursorAgentService::fetchRunEventsSince(qint64 afterSeq, QString runId, QString projectId)
{
    const std::optional<QString> project = projectIdFor(projectId);
    if (!project)
        return CursorEventStream::of({});
    const QString id = *project;
    return CursorEventStream([this, id, runId, afterSeq](std::shared_ptr<CursorEventSink> sink) {
        // The lambda is no coroutine itself: pollEvents copies the arguments into its own frame,
        // so they do not depend on the closure afterwards.
        return pollEvents(sink, id, runId, afterSeq);
    });
}

QCoro::Task<void> CursorAgentService::pingWorkspace()
{
    // Tests only whether the client can run agents and sends no request. Because this is a
    // coroutine, the error reaches the caller when the task is awaited.
    if (!m_client.runsAgents())
        throw OrvaneError(EmbeddedWorkspaceTransport::notConfiguredCode);
    co_return;
}

OrvaneCursorSkillContext CursorAgentService::prepareTurn(const QString &workingFolder, const QString &projectTypeId,
                                                         const AiSkillTurnSignals &skillSignals,
                                                         const QStringList &plannedSkillIds)
{
    // Old artifacts are removed from the folder before the context is loaded; the returned list of
    // them is dropped here.
    scrubProjectArtifacts(workingFolder);
    return OrvaneCursorSkillSyncHelper::loadPrivateContext(projectTypeId, skillSignals, plannedSkillIds);
}

QStringList CursorAgentService::scrubProjectArtifacts(const QString &projectRoot)
{
    if (CloudWorkspaceHelper::isVirtualRoot(projectRoot))
        return {};
    return OrvaneCursorSkillSyncHelper::scrubLegacyProjectArtifacts(projectRoot);
}

QString CursorAgentService::buildTaskMessage(int contextTokenBudget, const QString &taskText,
                                             const OrvaneCursorSkillContext &privateContext,
                                             AiCursorTaskSections sections)
{
    // Overwrites whatever private context the caller had set; sections is a by-value copy, so the
    // caller's own object stays as it was.
    sections.orvanePrivateContext = privateContext.text;
    return AiCursorVerifyOrchestrator::buildUserTaskMessage(contextTokenBudget, taskText, sections);
}

ControllerCursorWorkspace &CursorAgentService::workspaceStatus() const
{
    // The container is asked on each call, so a status set or cleared later takes effect at once.
    // A status that was set is not owned and must outlive its use here.
    return m_workspaceStatus ? *m_workspaceStatus : appContainer().read<ControllerCursorWorkspace>();
}

void CursorAgentService::attachWorkspaceToUi(const QString &projectRoot) { workspaceStatus().attachProject(projectRoot); }

std::optional<QString> CursorAgentService::attachedWorkspaceRoot() const { return workspaceStatus().projectRoot(); }

QCoro::Task<void> CursorAgentService::refreshWorkspaceUi(QString projectRoot)
{
    // The root must be attached before the refresh, which takes no project of its own. Attaching
    // also requests a sync by default; only the unforced refresh is awaited.
    attachWorkspaceToUi(projectRoot);
    co_await workspaceStatus().refreshStatus();
}

} // namespace orvane
