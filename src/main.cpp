#include "lib/run.hpp"
#include "platform/huge_pages.hpp"

int main(int argc, char** argv) {
    zt::platform::start_with_huge_pages(argv);
    return zt::run(argc, argv);
}
