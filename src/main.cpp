/*
 * Starts huge-page support with argv, then returns the program's exit status.
 */
#include "platform/huge_pages.hpp"
#include "window/run.hpp"

int main(int argc, char** argv) {
    zt::platform::start_with_huge_pages(argv);
    return zt::run(argc, argv);
}
