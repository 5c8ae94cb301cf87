#include <cstdio>

// The windows are not built yet. Say so plainly instead of showing anything that looks like a
// working program.
int main() {
    std::fputs("quiltor: the main window is not part of this version yet; the table writers, the\n"
               "file information and the save name are built and tested (scripts/test).\n",
               stderr);
    return 1;
}
