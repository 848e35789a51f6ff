/*
 * Hands the start-up's argc and argv to qvsetup_main, whose result rt::exit receives.
 */
#include "setup/qvsetup.h"

int main(int argc, char** argv)
{
    return qvsetup_main(argc, argv);
}
