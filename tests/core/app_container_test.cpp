#include "app/core/app_container.h"

#include <gtest/gtest.h>

using namespace orvane;

namespace {
int g_created = 0;

class CounterController : public ChangeNotifier {
public:
    CounterController() { ++g_created; }
    int value = 0;
    bool flag = false;
    void bump()
    {
        ++value;
        notifyListeners();
    }
};

struct PlainService {
    int id = 42;
};
} // namespace

class AppContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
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
