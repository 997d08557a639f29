#include "app/shell/app_entry.h"

int main(int argc, char **argv)
{
    return orvane::runApplication(argc, argv);
}
