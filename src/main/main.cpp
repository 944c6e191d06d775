// Process entry: a sub-command runs one job and ends with 0 on success or 1 on failure;
// anything else starts the window.
#include <cstdio>
#include <string_view>

int main(int argc, char** argv)
{
    std::string_view first = argc > 1 ? argv[1] : "";
    if (first == "--version") {
        std::printf("tesmora %s\n", TESMORA_VERSION);
        return 0;
    }
    return 0;
}
