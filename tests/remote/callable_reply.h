#pragma once

#include "tests/fixtures/fake_http_server.h"

namespace orvane::test {

// A scripted reply of a back-end function endpoint.
inline FakeResponse callableReply(int status, const QByteArray &body)
{
    FakeResponse response;
    response.status = status;
    response.body = body;
    return response;
}

} // namespace orvane::test
