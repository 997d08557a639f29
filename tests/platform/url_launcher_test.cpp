/*
 * Passes a table of addresses to UrlLauncher with a recording opener in place of the desktop, and
 * checks both the returned verdict and the number of addresses that reached the opener.
 */
#include "app/platform/url_launcher.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(UrlLauncherTest, OnlyHttpsPagesAndMailAddressesReachTheDesktop)
{
    QList<QUrl> opened;
    UrlLauncher::setOpenerForTest([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    struct Case {
        const char *address;
        bool launched;
    } cases[] = {{"https://example.com/x", true}, {"HTTPS://example.com", true},  {"mailto:a@b.org", true},
                 {"http://example.com", false},   {"file:///etc/passwd", false}, {"javascript:alert(1)", false},
                 {"https://", false},             {"mailto:", false},            {"", false},
                 {"ftp://example.com", false}};
    for (const Case &c : cases) {
        opened.clear();
        const QUrl url(QString::fromUtf8(c.address));
        EXPECT_EQ(UrlLauncher::launchExternal(url), c.launched) << c.address;
        EXPECT_EQ(opened.size(), c.launched ? 1 : 0) << c.address;
    }
    // The installed opener refers to the local list, so it has to be replaced before that list
    // goes out of scope.
    UrlLauncher::setOpenerForTest({});
}
