/*
 * Checks that the global container keeps one instance per type and hands that same one to plain
 * reads and to views. The tests create a controller through read(), watch() or select(), make it
 * notify, and count what reaches a QObject that stands in for a view. Ports are the other half:
 * interfaces whose implementation must be registered before use. The fixture clears controllers
 * before each test, but ports survive that reset.
 */
#include "app/core/app_container.h"
#include "tests/fixtures/log_capture.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {
// Counts constructions, so a second instance shows up even where no address is compared.
int g_created = 0;

class CounterController : public ChangeNotifier {
public:
    CounterController() { ++g_created; }
    int value = 0;
    bool flag = false;
    // The value changes before listeners are told, so a callback that reads the controller sees
    // the new state. The flag stays as it is, which the select() test relies on.
    void bump()
    {
        ++value;
        notifyListeners();
    }
};

// Not a ChangeNotifier: the container must also serve types that cannot be listened to.
struct PlainService {
    int id = 42;
};
} // namespace

class AppContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The container is shared by the whole process, so values and subscriptions would
        // otherwise leak from one test into the next.
        appContainer().resetForTest();
        g_created = 0;
    }
};

TEST_F(AppContainerTest, ControllerCreatedOutsideViewsIsTheOneViewsWatch)
{
    auto &early = appContainer().read<CounterController>();
    early.value = 5;
    QObject view;
    int rebuilds = 0;
    auto &watched = watch<CounterController>(&view, [&] { ++rebuilds; });
    EXPECT_EQ(&early, &watched);
    EXPECT_EQ(watched.value, 5);
    EXPECT_EQ(g_created, 1);
    early.bump();
    EXPECT_EQ(rebuilds, 1);
}

TEST_F(AppContainerTest, SubscriptionEndsWithTheViewButTheInstanceStays)
{
    int rebuilds = 0;
    {
        QObject view;
        watch<CounterController>(&view, [&] { ++rebuilds; });
        appContainer().read<CounterController>().bump();
    }
    // The view is gone, so this second bump reaches no callback, yet it raises the same instance
    // to 2.
    appContainer().read<CounterController>().bump();
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(appContainer().read<CounterController>().value, 2);
    EXPECT_EQ(g_created, 1);
}

TEST_F(AppContainerTest, SelectOnlyFiresWhenTheSelectedValueChanges)
{
    QObject view;
    std::vector<std::pair<bool, bool>> calls;
    select<CounterController>(&view, [](CounterController &c) { return c.flag; },
                              std::function<void(const bool &, const bool &)>(
                                  [&](const bool &prev, const bool &next) { calls.push_back({prev, next}); }));
    auto &c = appContainer().read<CounterController>();
    // The notification goes out, but the selected value is still false, so the callback must stay
    // silent. The one expected call pairs the value seen at subscription with the new one.
    c.bump(); // flag unchanged
    c.flag = true;
    c.notifyListeners();
    std::vector<std::pair<bool, bool>> expected{{false, true}};
    EXPECT_EQ(calls, expected);
}

TEST_F(AppContainerTest, PlainEntryIsOneInstance)
{
    EXPECT_EQ(&appContainer().read<PlainService>(), &appContainer().read<PlainService>());
    EXPECT_EQ(appContainer().read<PlainService>().id, 42);
}

namespace {

class GreetingPort {
public:
    // The name that the error, the log line and registeredPortNames() show for this port.
    static constexpr const char *portName = "GreetingPort";
    virtual ~GreetingPort() = default;
    virtual QString greet() = 0;
};

class FixedGreeting : public GreetingPort {
public:
    explicit FixedGreeting(QString text) : m_text(std::move(text)) {}
    QString greet() override { return m_text; }

private:
    QString m_text;
};

} // namespace

// A port reads the last registered implementation; a port nobody registered
// is reported by name, in the log and as the error, instead of doing nothing.
TEST_F(AppContainerTest, APortAnswersWithItsImplementationAndAMissingOneIsNamed)
{
    AppContainer &container = appContainer();
    test::LogCapture logs;
    EXPECT_FALSE(container.hasPort<GreetingPort>());
    // A plain try block, since the message is checked too; the failure after the call catches a
    // port that answers without an implementation.
    try {
        container.port<GreetingPort>();
        ADD_FAILURE() << "an unregistered port answered";
    } catch (const UnregisteredPort &error) {
        EXPECT_STREQ(error.what(), "Port GreetingPort is not registered");
    }
    EXPECT_EQ(logs.count(QStringLiteral("Port GreetingPort is not registered")), 1);

    container.registerPort<GreetingPort>(std::make_shared<FixedGreeting>(QStringLiteral("first")));
    container.registerPort<GreetingPort>(std::make_shared<FixedGreeting>(QStringLiteral("second")));
    EXPECT_EQ(container.port<GreetingPort>().greet(), QStringLiteral("second"));
    EXPECT_TRUE(container.registeredPortNames().contains(QStringLiteral("GreetingPort")));
    // Resetting the controllers keeps the assembly's ports.
    container.resetForTest();
    EXPECT_TRUE(container.hasPort<GreetingPort>());

    // Removed by hand, because the reset in SetUp() would leave it registered for later tests.
    container.unregisterPort<GreetingPort>();
    EXPECT_FALSE(container.hasPort<GreetingPort>());
    EXPECT_THROW(container.port<GreetingPort>(), UnregisteredPort);
}
