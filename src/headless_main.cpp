/*
 * Starts the process through the huge-page setup, then runs the commands over standard input and
 * output.
 */
#include <iostream>

#include "lib/headless.hpp"
#include "platform/huge_pages.hpp"

int main(int, char** argv) {
    zt::platform::start_with_huge_pages(argv);
    std::ios::sync_with_stdio(false);
    return zt::run_headless(std::cin, std::cout);
}
