/*
 * Takes the missing-file notice from the text built for a path to the bar shown on a page, with a
 * fake clock deciding when a repeated path is announced again.
 */
#include "app/ide/ide_missing_file_notice_helper.h"
#include "app/ui/orvane_scaffold_messenger.h"
#include "tests/fixtures/fake_clock.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

TEST(IdeMissingFileNoticeTest, NamesTheFileAndDoesNotRepeatAPathWithinTwoSeconds)
{
    FakeClock clock;
    // The helper is used through static calls, so what it remembers can outlive a test; it is
    // cleared here and again at the end.
    IdeMissingFileNoticeHelper::resetForTest();
    EXPECT_EQ(IdeMissingFileNoticeHelper::messageFor(QStringLiteral(" lib\\src\\main.dart ")),
              QStringLiteral("main.dart doesn't exist."));
    // Nothing follows the last separator, so a generic text stands in for the name.
    EXPECT_EQ(IdeMissingFileNoticeHelper::messageFor(QStringLiteral("lib/")), QStringLiteral("File doesn't exist."));

    auto *page = new QLabel;
    OrvaneScaffoldMessenger messenger(page);
    messenger.resize(800, 600);
    const auto shown = [&]() { return messenger.current() ? messenger.current()->content : QString(); };

    IdeMissingFileNoticeHelper::show(page, QStringLiteral("lib/a.dart"));
    EXPECT_EQ(shown(), QStringLiteral("a.dart doesn't exist."));
    // With this bar gone, an empty text below means that the repeat was not shown.
    messenger.hideCurrentSnackBar();
    clock.advance(1999);
    IdeMissingFileNoticeHelper::show(page, QStringLiteral("lib/a.dart"));
    EXPECT_EQ(shown(), QString());
    // Another path is always announced; then the first one again after 2 s.
    IdeMissingFileNoticeHelper::show(page, QStringLiteral("lib/b.dart"));
    EXPECT_EQ(shown(), QStringLiteral("b.dart doesn't exist."));
    messenger.hideCurrentSnackBar();
    // By now a.dart was last shown 3999 ms ago.
    clock.advance(2000);
    IdeMissingFileNoticeHelper::show(page, QStringLiteral("lib/a.dart"));
    EXPECT_EQ(shown(), QStringLiteral("a.dart doesn't exist."));
    IdeMissingFileNoticeHelper::show(nullptr, QStringLiteral("lib/c.dart"));
    IdeMissingFileNoticeHelper::resetForTest();
}
