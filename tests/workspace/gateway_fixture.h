#pragma once

#include "app/workspace/cloud_workspace_session_helper.h"
#include "app/workspace/workspace_gateway_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/task_runner.h"

#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

namespace orvane::test {

// A scripted loopback gateway with a client that mints tokens through a
// counting stand-in for the back-end function, on the fake clock.
class GatewayFixture : public ::testing::Test {
public:
    GatewayFixture();
    ~GatewayFixture() override;

    static FakeResponse json(int status, const QByteArray &body);
    // Waits (real time) until the client sleeps on a timer that falls due
    // in exactly `ms`, then advances the clock by it.
    void expectWait(qint64 ms);
    // Runs the clock over every wait of at most `maxWaitMs` until the task
    // is done; longer timers (attempt time limits) are left alone, so a
    // request in flight is waited for, not timed out.
    template<typename T>
    void drain(const std::shared_ptr<Observed<T>> &out, qint64 maxWaitMs = 60000)
    {
        while (!out->done) {
            ASSERT_TRUE(pumpUntil([&] {
                return out->done || (clock.nextDueIn() >= 0 && clock.nextDueIn() <= maxWaitMs);
            }));
            if (!out->done)
                clock.advance(clock.nextDueIn());
        }
    }
    // The error text of a finished task.
    template<typename T>
    static QString failureOf(const std::shared_ptr<Observed<T>> &out)
    {
        return out->error ? errorText(out->error) : QStringLiteral("<no error>");
    }
    template<typename T>
    static void finish(const std::shared_ptr<Observed<T>> &out)
    {
        ASSERT_TRUE(pumpUntil([&] { return out->done; }));
    }

    FakeClock clock;
    FakeHttpServer server;
    QString base;
    int mintCount = 0;
    // What the n-th mint answers (from 1); by default the token "tok-<n>"
    // without an expiry.
    std::function<std::optional<QVariantMap>(int)> mintAnswer;
    // Mints that take this long on the clock overlap with later callers.
    qint64 mintDelayMs = 0;
    CloudWorkspaceSessionHelper sessions;
    WorkspaceGatewayClient client;
};

} // namespace orvane::test
