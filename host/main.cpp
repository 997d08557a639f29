#include "app/core/first_frame_report.h"
#include "app/shell/app_entry.h"

int main(int argc, char **argv)
{
    orvane::FirstFrameReport::markMainEntered();
    return orvane::runApplication(argc, argv);
}
