// The shipped window over a data folder that cannot be written: it says so in a window of its own
// before it ends, and names the folder read-only on standard error as the command lines do.
#include "processes.h"

#include "store/store.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <system_error>

namespace tesmora::testing {
namespace {

// Takes the right to write away from a folder for its life: its mode when the tests do not run as
// root, the file system's immutable flag when they do (root writes whatever the mode says).
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const fs::path& dir) : dir_(dir)
    {
        if (::geteuid() != 0) {
            std::error_code failed;
            fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace,
                            failed);
            done_ = !failed;
            return;
        }
        done_ = set_immutable(true);
    }
    ~ReadOnlyFolder()
    {
        if (!done_) return;
        std::error_code ignored;
        if (::geteuid() != 0)
            fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::replace, ignored);
        else
            (void)set_immutable(false);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // Whether a file can no longer be made in it.
    bool holds() const
    {
        if (!done_) return false;
        const fs::path probe = dir_ / "essai";
        const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0) return true;
        ::close(fd);
        fs::remove(probe);
        return false;
    }

private:
    bool set_immutable(bool on)
    {
        const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    fs::path dir_;
    bool done_ = false;
};

TEST(ReadOnlyDataFolder, TheWindowSaysSoInAWindowBeforeItEnds)
{
    TempDir data, elsewhere;
    {
        auto store = store::Store::open(data.path());
        ASSERT_TRUE(store) << store.error().message();
        records::Note note = records::Note::create("Gardée", "corps", "");
        ASSERT_TRUE(store->save_note(note));
    }
    ReadOnlyFolder read_only(data.path());
    if (!read_only.holds()) GTEST_SKIP() << "this machine lets the tests write into any folder";

    // The first frame painted (the message) is reported, and ends the application.
    const fs::path report = elsewhere / "first-frame";
    McpChild window(TESMORA_BINARY, data.path().string(), {},
                    {"QT_QPA_PLATFORM=offscreen", "TESMORA_NO_LINK=1", "TESMORA_EXIT_AFTER_FIRST_FRAME=1",
                     "TESMORA_FIRST_FRAME_REPORT=" + report.string(), "LANG=fr_FR.UTF-8", "LC_ALL="});
    window.close_input();
    const std::string err = window.error_output(std::chrono::seconds(60));
    const auto status = window.wait(std::chrono::seconds(60));
    ASSERT_TRUE(status);
    EXPECT_EQ(exit_code(*status), 1) << err;
    EXPECT_NE(err.find("lecture seule"), std::string::npos) << err;
    EXPECT_NE(err.find("read-only"), std::string::npos) << err;
    EXPECT_TRUE(fs::exists(report)) << "no window was shown: " << err;
}

} // namespace
} // namespace tesmora::testing
