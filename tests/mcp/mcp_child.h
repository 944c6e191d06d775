/*
 * Wires three pipes to a spawned process, keeps the parent's ends and lets a test exchange lines
 * with it under time-outs. Bytes read past one line wait in a buffer for the next read. A test
 * usually sends requests, reads the replies, closes the input so that the child meets its end,
 * waits for the exit status and then looks at what is left on the two outputs. A child whose
 * status was not collected by then is killed by the destructor.
 */
#pragma once
// `tesmora mcp` as a real child process: its standard input, output and error are pipes that the
// test writes and reads line by line, as an MCP client does. Any other program or sub-command runs
// the same way when its arguments are given.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tesmora::testing {

class McpChild
{
public:
    // Starts `binary mcp` with TESMORA_DATA set to `data_dir`.
    McpChild(const std::string& binary, const std::string& data_dir) : McpChild(binary, data_dir, {"mcp"}) {}

    // Starts `binary args...` with TESMORA_DATA set to `data_dir` and the `extra_env` entries
    // ("NAME=value") added to the environment.
    McpChild(const std::string& binary, const std::string& data_dir, std::vector<std::string> args,
             const std::vector<std::string>& extra_env = {})
    {
        int in[2], out[2], err[2];
        // Close-on-exec keeps these six descriptors out of the child; the copies that dup2 puts on
        // 0, 1 and 2 do not carry the flag. A child that inherited in[1] would hold its own input
        // open and never see its end.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);

        std::vector<std::string> env_text;
        // Drops an inherited variable that is set again below, so its name is not there twice. The
        // "=" is part of the compared prefix: "A=1" replaces "A=2" but leaves "AB=2".
        auto replaced = [&](const std::string& entry) {
            if (entry.starts_with("TESMORA_DATA=")) return true;
            for (const auto& extra : extra_env) {
                if (entry.starts_with(extra.substr(0, extra.find('=') + 1))) return true;
            }
            return false;
        };
        for (char** e = environ; *e != nullptr; ++e) {
            std::string entry(*e);
            if (!replaced(entry)) env_text.push_back(entry);
        }
        env_text.push_back("TESMORA_DATA=" + data_dir);
        env_text.insert(env_text.end(), extra_env.begin(), extra_env.end());
        // envp and argv point into env_text, program and args, so none of these may change until
        // posix_spawn has returned.
        std::vector<char*> envp;
        for (auto& entry : env_text)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = binary;
        std::vector<char*> argv = {program.data()};
        for (auto& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);

        started_ = std::chrono::steady_clock::now();
        // On failure pid_ goes back to -1, which running() and the destructor test.
        if (::posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        // The parent then gives up the child's ends: if it kept out[1] or err[1], reading would
        // never reach the end of the output after the child exits.
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
    }

    // The object owns descriptors and a process; a copy would close and kill them twice.
    McpChild(const McpChild&) = delete;
    McpChild& operator=(const McpChild&) = delete;

    // Kills only a child that wait() has not collected, since a collected pid may already belong
    // to another process. The waitpid after the kill leaves no zombie.
    ~McpChild()
    {
        close_input();
        close_output();
        if (pid_ > 0 && !exit_status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (err_ >= 0) ::close(err_);
    }

    // Tells whether the spawn succeeded; it stays true after the child has ended.
    bool running() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    std::chrono::steady_clock::time_point started() const { return started_; }

    // Writes the bytes as they are (the caller adds the line ending).
    bool send(const std::string& bytes)
    {
        // A pipe may take part of the bytes, hence the loop. Writing to a child that has gone
        // gives false only if the test ignores SIGPIPE.
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(in_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // The next line of standard output without its "\n"; none at its end or after the time-out.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        // One deadline for the whole call, so output that trickles in does not extend it.
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            // The buffer is searched before the pipe is read: if one read brought "a\nb\n", this
            // call returns "a" and the next one "b" without waiting.
            auto newline = pending_.find('\n');
            if (newline != std::string::npos) {
                std::string line = pending_.substr(0, newline);
                pending_.erase(0, newline + 1);
                return line;
            }
            if (out_ < 0 || !wait_readable(out_, deadline)) return std::nullopt;
            char buffer[65536];
            ssize_t n = ::read(out_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            // An unfinished last line stays in pending_, where rest_of_output() finds it.
            if (n <= 0) return std::nullopt;
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    // What is left on standard output once the child has closed it.
    std::string rest_of_output(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::string rest = std::move(pending_);
        pending_.clear();
        read_all(out_, rest, timeout);
        return rest;
    }

    std::string error_output(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::string text;
        read_all(err_, text, timeout);
        return text;
    }

    // The -1 makes a second call, such as the destructor's, do nothing.
    void close_input()
    {
        if (in_ >= 0) ::close(in_);
        in_ = -1;
    }
    void close_output()
    {
        if (out_ >= 0) ::close(out_);
        out_ = -1;
    }

    // The raw wait status once the child ended; none after the time-out.
    std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        // A child can be collected once only, so later calls answer from the kept status.
        if (exit_status_) return exit_status_;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // waitpid has no time-out of its own, so it is polled every 2 ms.
            pid_t r = ::waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                exit_status_ = status;
                return status;
            }
            ::usleep(2000);
        }
        return std::nullopt;
    }

private:
    // poll also reports a closed pipe as ready; the read that follows then returns 0 and shows the
    // end. The time left is worked out again after an interrupting signal.
    static bool wait_readable(int fd, std::chrono::steady_clock::time_point deadline)
    {
        while (true) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{fd, POLLIN, 0};
            int ready = ::poll(&p, 1, static_cast<int>(left.count()));
            if (ready > 0) return true;
            if (ready < 0 && errno != EINTR) return false;
        }
    }

    // Stops at the end, an error or the deadline, and in each case keeps what was read so far.
    static void read_all(int fd, std::string& text, std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (fd >= 0 && wait_readable(fd, deadline)) {
            char buffer[65536];
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    // Bytes already read from out_ but not yet returned to the test.
    std::string pending_;
    std::optional<int> exit_status_;
    std::chrono::steady_clock::time_point started_;
};

} // namespace tesmora::testing
