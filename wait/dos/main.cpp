/*
 * Passes the command line on and hands rara_main's exit code back to DOS.
 */
#include "wait/rara.h"

int main(int argc, char** argv)
{
    return rara_main(argc, argv);
}
