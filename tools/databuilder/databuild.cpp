// Writes a working folder with the demo data set. Formats are added as their
// writers are built.
#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    return 0;
}
