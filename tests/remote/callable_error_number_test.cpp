#include "app/remote/orvane_callable_exception.h"
#include "app/remote/windows_firebase_callable_helper.h"

#include <gtest/gtest.h>

#include <vector>

using namespace orvane;

// A number where the error reply should have a text is read as its text; a
// number no integer can hold must not be converted to one on the way.
TEST(CallableReplyTest, NumericErrorCodesAndMessagesReadAsTheirText)
{
    struct Case {
        QByteArray body;
        QString code;
        QString message;
    };
    const std::vector<Case> cases{
        {R"({"error":{"code":1e300}})", "1e+300", "Callable failed"},
        {R"({"error":{"code":-1e300,"message":1e300}})", "-1e+300", "1e+300"},
        {R"({"error":{"code":9223372036854775808}})", "9.22337e+18", "Callable failed"},
        {R"({"error":{"code":404,"message":-0.0}})", "404", "0"},
        {R"({"error":{"code":404.0,"message":2.5}})", "404", "2.5"},
        {R"({"error":{"status":-7,"code":1e300}})", "-7", "Callable failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        HttpResponse response;
        response.status = 200;
        response.body = c.body;
        try {
            WindowsFirebaseCallableHelper::parseSuccessData(response);
            ADD_FAILURE() << "an error reply succeeded";
        } catch (const OrvaneCallableException &e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.message(), c.message);
        }
    }
}
