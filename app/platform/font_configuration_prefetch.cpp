#include "app/platform/font_configuration_prefetch.h"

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

void prefetchFontDatabase()
{
    // Every function of the database takes its lock, so the list is read
    // once whichever thread asks first. The future is kept so the thread is
    // joined at exit.
    static const std::shared_future<void> read =
        std::async(std::launch::async, [] { (void)QFontDatabase::families(); }).share();
    (void)read;
}

} // namespace orvane
