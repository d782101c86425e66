// The window tests in one executable: the first argument names the test file whose tests run
// (test_mainform), and the others go to Qt Test as they would to that file's own program.

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "UiTestRegistry.h"

namespace {

std::map<std::string, UiTestRun>& Registry() {
    static std::map<std::string, UiTestRun> tests;
    return tests;
}

}  // namespace

bool RegisterUiTest(const char* path, UiTestRun run) {
    std::string name = path;
    name.erase(0, name.find_last_of('/') + 1);
    name.erase(name.find_last_of('.'));
    Registry()[name] = run;
    return true;
}

int main(int argc, char* argv[]) {
    if (argc >= 2) {
        const auto test = Registry().find(argv[1]);
        if (test != Registry().end()) {
            // The file's tests see the program's name where their own program's would be.
            argv[1] = argv[0];
            return test->second(argc - 1, argv + 1);
        }
    }
    std::fprintf(stderr, "usage: %s TEST [Qt Test options]\nTEST is one of:\n", argv[0]);
    for (const auto& [name, run] : Registry()) std::fprintf(stderr, "  %s\n", name.c_str());
    return 2;
}
