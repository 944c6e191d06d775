// The launcher runs the program library only when it comes from the launcher's own build.
#include "processes.h"

#include <fstream>

namespace {

using namespace tesmora::testing;

// The path of a shared library this process has loaded, whose name starts with `stem`.
fs::path loaded_library(const std::string& stem)
{
    // Linux lists one mapping per line here, with the file's path at the end. The path is taken
    // from the first slash on, and lines without one, such as the heap, are skipped. The result is
    // empty when no loaded file name starts with the stem.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const auto slash = line.find('/');
        if (slash == std::string::npos) continue;
        const fs::path path = line.substr(slash);
        if (path.filename().string().rfind(stem, 0) == 0) return path;
    }
    return {};
}

TEST(Launcher, RunsOnlyALibraryOfItsOwnBuild)
{
    TempDir data;
    TempDir install;
    const fs::path launcher = install.path() / "tesmora";
    // The launcher is copied to a directory of its own so that the test decides which library lies
    // beside it.
    fs::copy_file(TESMORA_BINARY, launcher);
    const fs::path library = install.path() / "libtesmora-program.so";
    // The file to import does not exist, so a program that does start has nothing to import.
    const std::vector<std::string> command = {"import", (data.path() / "absent.enex").string()};

    {
        SCOPED_TRACE("its own library");
        fs::copy_file(fs::path(TESMORA_BINARY).parent_path() / "libtesmora-program.so", library);
        McpChild child(launcher.string(), data.path().string(), command);
        child.close_input();
        const std::string err = child.error_output(std::chrono::seconds(120));
        ASSERT_TRUE(child.wait(std::chrono::seconds(120)).has_value());
        // Only the message is checked here, not the exit code, because the command names an absent
        // file.
        EXPECT_EQ(err.find("same build"), std::string::npos) << err;
    }
    {
        SCOPED_TRACE("a library of something else under the same name");
        const fs::path other = loaded_library("libz.so");
        ASSERT_FALSE(other.empty());
        // The first block left its library at this path, and copy_file reports an error for an
        // existing target unless told to overwrite it.
        fs::copy_file(other, library, fs::copy_options::overwrite_existing);
        const Finished done = [&] {
            McpChild child(launcher.string(), data.path().string(), command);
            child.close_input();
            Finished f;
            f.err = child.error_output(std::chrono::seconds(120));
            if (auto status = child.wait(std::chrono::seconds(120))) f.code = exit_code(*status);
            return f;
        }();
        EXPECT_EQ(done.code, 1);
        EXPECT_NE(done.err.find("does not come from the same build"), std::string::npos) << done.err;
    }
}

} // namespace
