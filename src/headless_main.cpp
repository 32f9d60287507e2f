#include <iostream>

#include "lib/headless.hpp"

int main() {
    std::ios::sync_with_stdio(false);
    return zt::run_headless(std::cin, std::cout);
}
