#include "app/platform/font_configuration_prefetch.h"

#include <QCoreApplication>
#include <QFontDatabase>

#include <fontconfig/fontconfig.h>

#include <future>

namespace orvane {

void prefetchFontConfiguration()
{
    // The library keeps one configuration for the process and builds it
    // once, whichever thread asks first; the font database of the GUI finds
    // it built. The future is kept so the thread is joined at exit.
    static const std::shared_future<void> load = std::async(std::launch::async, [] { (void)FcInit(); }).share();
    (void)load;
}

namespace {

std::shared_future<void> &fontDatabaseRead()
{
    static std::shared_future<void> read;
    return read;
}

} // namespace

void prefetchFontDatabase()
{
    std::shared_future<void> &read = fontDatabaseRead();
    if (read.valid())
        return;
    // Every function of the database takes its lock, so the list is read
    // once whichever thread asks first.
    read = std::async(std::launch::async, [] { (void)QFontDatabase::families(); }).share();
    // The list comes from the application's platform: a start that ends at
    // once (a staged update, a second start) must not take the platform
    // away while the list is still being read.
    qAddPostRoutine([] { fontDatabaseRead().wait(); });
}

} // namespace orvane
