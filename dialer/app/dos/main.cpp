// DOS entry: the runtime's start-up calls main and exits with its result.
#include "dialer/app/qvdial.h"

int main(int argc, char** argv)
{
    return qvdial_main(argc, argv);
}
