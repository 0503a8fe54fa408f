/*
 * Prints resourcePath for its single argument, with no newline; any other argument count exits
 * with 2.
 */
#include "settings/paths.hpp"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::cout << kestrova::settings::resourcePath(argv[1]);
    return 0;
}
