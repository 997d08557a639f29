#include "app/ai/composer/orvane_composer_notice_helper.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "tests/fixtures/fake_clock.h"

#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

TEST(OrvaneComposerNoticeHelperTest, ShowsATrimmedUserSafeFloatingNoticeForFiveSeconds)
{
    FakeClock clock;
    auto *page = new QLabel;
    OrvaneScaffoldMessenger messenger(page);
    messenger.resize(800, 600);

    const QString generic = OrvaneComposerNoticeHelper::genericFailureMessage;
    struct Case {
        QString message;
        QString shown;
    };
    const std::vector<Case> cases{
        {QStringLiteral("  src/main.dart doesn't exist.\n"), QStringLiteral("src/main.dart doesn't exist.")},
        {QStringLiteral("This computer is out of disk space. Free some space and try again."),
         QStringLiteral("This computer is out of disk space. Free some space and try again.")},
        {QStringLiteral("Turn failed (45652)."), generic},
        {QStringLiteral("code 45659"), generic},
        {QStringLiteral("Please Contact Orvane Support."), generic},
        // Not a support code as a word, or out of its range.
        {QStringLiteral("build 456520 done"), QStringLiteral("build 456520 done")},
        {QStringLiteral("x45652 y"), QStringLiteral("x45652 y")},
        {QStringLiteral("error 45660"), QStringLiteral("error 45660")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        OrvaneComposerNoticeHelper::showSnackBar(page, c.message);
        ASSERT_TRUE(messenger.current().has_value());
        const SnackBar bar = *messenger.current();
        EXPECT_EQ(bar.content, c.shown);
        EXPECT_EQ(bar.behavior, SnackBarBehavior::Floating);
        EXPECT_EQ(bar.margin, QMargins(8, 0, 8, 8));
        EXPECT_EQ(bar.durationMs, 5000);
        EXPECT_FALSE(bar.persistent);
        clock.advance(4999);
        EXPECT_TRUE(messenger.current().has_value());
        clock.advance(1);
        EXPECT_FALSE(messenger.current().has_value());
    }
}

TEST(OrvaneComposerNoticeHelperTest, ShowsNothingForABlankMessageOrWithoutAHost)
{
    FakeClock clock;
    QLabel orphan;
    // No host anywhere: nothing to show on, nothing fails.
    OrvaneComposerNoticeHelper::showSnackBar(&orphan, QStringLiteral("Saved."));
    OrvaneComposerNoticeHelper::showSnackBar(nullptr, QStringLiteral("Saved."));

    auto *page = new QLabel;
    OrvaneScaffoldMessenger messenger(page);
    QSignalSpy shown(&messenger, &OrvaneScaffoldMessenger::snackBarShown);
    OrvaneComposerNoticeHelper::showSnackBar(page, QStringLiteral("   \n\t"));
    OrvaneComposerNoticeHelper::showSnackBar(page, QString());
    EXPECT_EQ(shown.count(), 0);
    EXPECT_FALSE(messenger.current().has_value());
}
