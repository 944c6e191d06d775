/*
 * Starts a program with posix_spawn, collects what it writes through two pipes and reports how it
 * ended. run_child_process prepares the pipes and spawn settings, then alternates between polling
 * the pipes, which drain empties, and checking whether the child has ended. A child still running
 * at the deadline is killed with its process group and reaped, and the caller gets an error
 * instead of the partial output. Descriptors and spawn settings belong to objects whose
 * destructors release them on every return path.
 */
#include "platform/child_process.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tesmora::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Sole owner of a descriptor, -1 meaning none; copying is deleted because two owners would close
// the same number twice.
class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    void reset(int fd = -1)
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

std::string system_message(int error)
{
    return std::strerror(error);
}

// Close-on-exec keeps the pipe's own descriptors out of started programs. Only the read end is
// made non-blocking: drain reads until nothing is left, whereas the child expects ordinary
// blocking writes.
bool make_pipe(Fd& read_end, Fd& write_end)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read_end.reset(fds[0]);
    write_end.reset(fds[1]);
    return ::fcntl(fds[0], F_SETFL, O_NONBLOCK) == 0;
}

// Owns the spawn attributes and file actions so that every early return frees them.
struct SpawnSetup
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Pairs a pipe with the string that collects it, owning neither; both must outlive it. open turns
// false at the end of the pipe, though the descriptor itself is closed later by its Fd.
struct Stream
{
    Fd* fd;
    std::string* text;
    bool open = true;
};

// Reads what the pipe holds now; false once it is at its end (or broken).
bool drain(Stream& stream)
{
    std::array<char, 65536> buffer;
    while (true) {
        ssize_t n = ::read(stream.fd->get(), buffer.data(), buffer.size());
        if (n > 0) {
            // With 8,388,000 bytes already kept, room is 608: a read of 65,536 adds 608 and drops
            // the rest, and later reads add nothing. The inner min keeps the unsigned subtraction
            // from wrapping.
            std::size_t room = max_captured_bytes - std::min(max_captured_bytes, stream.text->size());
            stream.text->append(buffer.data(), std::min(room, static_cast<std::size_t>(n)));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        return false;
    }
}

// An exit with status 3 gives exit_code 3 and signal 0; an end by SIGSEGV gives -1 and that
// signal's number.
void fill_outcome(int status, ChildOutcome& outcome)
{
    if (WIFEXITED(status)) {
        outcome.exit_code = WEXITSTATUS(status);
        outcome.signal = 0;
    } else if (WIFSIGNALED(status)) {
        outcome.exit_code = -1;
        outcome.signal = WTERMSIG(status);
    }
}

// waitpid without blocking past the deadline; true once the child is reaped.
bool reap_until(pid_t pid, Clock::time_point deadline, int& status)
{
    // The pause doubles from 0.2 ms up to 20 ms, so a child about to end is noticed quickly and a
    // slow one costs few wake-ups.
    auto pause = std::chrono::microseconds(200);
    while (true) {
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return true;
        if (r < 0 && errno != EINTR) return true; // nothing left to wait for
        // Checked after waitpid, so even a deadline already past leaves one attempt to reap a
        // child that has ended.
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(20000));
    }
}

// Call only before the child is reaped: until then its pid cannot be given to another process.
void kill_group(pid_t pid)
{
    // The child leads its own process group, so this also ends what it started.
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
}

} // namespace

Result<ChildOutcome> run_child_process(const std::filesystem::path& program,
                                       const std::vector<std::string>& args,
                                       std::chrono::milliseconds timeout)
{
    const std::string name = program.filename().string();
    if (!program.is_absolute()) return fail(name + " : chemin non absolu / not an absolute path");

    Fd out_read, out_write, err_read, err_write;
    if (!make_pipe(out_read, out_write) || !make_pipe(err_read, err_write)) {
        return fail(name + " : " + system_message(errno));
    }

    SpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The copies made by dup2 do not carry close-on-exec, so they survive into the program while
    // the original ends close.
    posix_spawn_file_actions_adddup2(&setup.actions, out_write.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&setup.actions, err_write.get(), STDERR_FILENO);

    // Ignored signals and the signal mask pass through exec, so both are reset; otherwise the
    // program would start with the caller's choices.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD})
        sigaddset(&defaults, sig);
    sigset_t no_mask;
    sigemptyset(&no_mask);
    posix_spawnattr_setsigdefault(&setup.attr, &defaults);
    posix_spawnattr_setsigmask(&setup.attr, &no_mask);
    // Group 0 means a new group numbered after the child's own pid, which is what kill_group aims
    // at.
    posix_spawnattr_setpgroup(&setup.attr, 0);
    posix_spawnattr_setflags(&setup.attr,
                             POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    // argv points into these strings, so the vector is complete before the pointers are taken:
    // growing it later could move the text they point to.
    std::vector<std::string> argv_text;
    argv_text.reserve(args.size() + 1);
    argv_text.push_back(program.string());
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(argv_text.size() + 1);
    for (auto& arg : argv_text)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    int spawn_error = ::posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), environ);
    if (spawn_error != 0) return fail(name + " : " + system_message(spawn_error));
    // A pipe reaches its end only when every write end is closed, so the parent's own copies must
    // go, or drain would never see the end.
    out_write.reset();
    err_write.reset();

    const auto deadline = Clock::now() + timeout;
    ChildOutcome outcome;
    std::array<Stream, 2> streams{Stream{&out_read, &outcome.out}, Stream{&err_read, &outcome.err}};
    int status = 0;
    bool reaped = false;

    while (streams[0].open || streams[1].open) {
        auto now = Clock::now();
        if (now >= deadline) break;
        // Rebuilt at each turn with the open streams only: a pipe at its end would make poll
        // return at once every time. polled leads from each slot back to its stream.
        std::array<pollfd, 2> fds{};
        nfds_t count = 0;
        std::array<Stream*, 2> polled{};
        for (auto& stream : streams) {
            if (!stream.open) continue;
            fds[count] = pollfd{stream.fd->get(), POLLIN, 0};
            polled[count++] = &stream;
        }
        // A short tick lets the loop notice a child that ended while something it started still
        // holds the pipes open.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        // The cast rounds down, so 1 is added: with 0.4 ms left poll waits 1 ms instead of
        // spinning on 0, and with 2000 ms left it waits 50.
        int wait_ms = static_cast<int>(std::min<long long>(left + 1, 50));
        int ready = ::poll(fds.data(), count, wait_ms);
        if (ready < 0 && errno != EINTR) break;
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents != 0 && !drain(*polled[i])) polled[i]->open = false;
        }
        if (streams[0].open || streams[1].open) {
            pid_t r = ::waitpid(pid, &status, WNOHANG);
            if (r == pid) {
                reaped = true;
                // The child may have written between the last read and its end, so what the pipes
                // still hold is read once more.
                for (auto& stream : streams) {
                    if (stream.open) drain(stream);
                }
                break;
            }
        }
    }

    // Reached when both pipes ended first, the deadline passed or poll failed; a program may close
    // its output and go on running.
    if (!reaped) reaped = reap_until(pid, deadline, status);
    if (!reaped) {
        kill_group(pid);
        // After SIGKILL this wait is a blocking one, so that no zombie is left; a wait interrupted
        // by a signal is started again.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        const std::string limit = timeout.count() % 1000 == 0 ? std::to_string(timeout.count() / 1000) + " s"
                                                              : std::to_string(timeout.count()) + " ms";
        return fail(name + " : pas de réponse après " + limit + " / no answer after " + limit);
    }
    fill_outcome(status, outcome);
    return outcome;
}

} // namespace tesmora::platform
