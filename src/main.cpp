#include "lib/run.hpp"

int main(int argc, char** argv) {
    return zt::run(argc, argv);
}
