/*
 * Runs real programs and checks what comes back: both output streams, the exit status or ending
 * signal, and an error for a time-out or a program that cannot be started. Most tests hand a
 * script to sh(); the others start a program directly. A non-zero exit or a signal is still a
 * result, so the tests assert that there is one before they read its fields.
 */
#include "platform/child_process.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using tesmora::platform::run_child_process;

namespace {

auto sh(const std::string& script, std::chrono::milliseconds timeout = 10s)
{
    return run_child_process("/bin/sh", {"-c", script}, timeout);
}

TEST(ChildProcess, CapturesBothStreamsAndTheExitStatus)
{
    auto r = sh("printf 'to out'; printf 'to err' >&2; exit 3");
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->out, "to out");
    EXPECT_EQ(r->err, "to err");
    EXPECT_EQ(r->exit_code, 3);
    EXPECT_FALSE(r->succeeded());

    auto ok = sh("exit 0");
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->succeeded());
}

TEST(ChildProcess, PassesArgumentsUntouchedWithoutAShell)
{
    // Quotes, spaces and shell syntax reach the program as they are.
    auto r = run_child_process("/bin/echo", {"a b", "$HOME", "; rm -rf x", "'q'"}, 10s);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->out, "a b $HOME ; rm -rf x 'q'\n");
}

TEST(ChildProcess, GivesAnEmptyStandardInput)
{
    auto r = run_child_process("/bin/cat", {}, 10s);
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->out, "");
    EXPECT_TRUE(r->succeeded());
}

TEST(ChildProcess, ReadsOutputLargerThanAPipeBuffer)
{
    // Linux pipes hold 64 KiB by default, so the child blocks in write unless both streams are
    // drained while it runs; waiting for its end first would hang.
    auto r = sh("head -c 1000000 /dev/zero; head -c 300000 /dev/zero >&2");
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->out.size(), 1000000u);
    EXPECT_EQ(r->err.size(), 300000u);
}

TEST(ChildProcess, ResetsIgnoredSignalsInTheChild)
{
    // An ignored signal stays ignored across exec unless it is reset. The old handler goes back
    // before the first ASSERT, which could leave the test early.
    auto old = std::signal(SIGPIPE, SIG_IGN);
    auto r = run_child_process("/bin/grep", {"^SigIgn", "/proc/self/status"}, 10s);
    std::signal(SIGPIPE, old);
    ASSERT_TRUE(r) << r.error().message();
    // Bit n - 1 of the hexadecimal mask stands for signal n: SIGPIPE is 13 on Linux, so the bit is
    // 0x1000.
    auto mask = std::stoull(r->out.substr(r->out.find(':') + 1), nullptr, 16);
    EXPECT_EQ(mask & (1ull << (SIGPIPE - 1)), 0u) << r->out;
}

TEST(ChildProcess, ReportsTheSignalThatEndedIt)
{
    auto r = sh("kill -TERM $$");
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->signal, SIGTERM);
    EXPECT_EQ(r->exit_code, -1);
}

TEST(ChildProcess, KillsAHangingProgramAndWhatItStartedAtTheTimeOut)
{
    auto start = std::chrono::steady_clock::now();
    // The background sleep keeps the pipes open: the time-out must not wait for it either.
    auto r = sh("sleep 30 & sleep 30", 300ms);
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message().find("300 ms"), std::string::npos) << r.error().message();
    EXPECT_LT(took, 5s);
}

TEST(ChildProcess, ReturnsWhenTheProgramEndsEvenIfItsChildHoldsThePipes)
{
    auto start = std::chrono::steady_clock::now();
    auto r = sh("sleep 3 & echo done", 20s);
    auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(r) << r.error().message();
    EXPECT_EQ(r->out, "done\n");
    // The sleep holds the pipe open for 3 s, so ending within 2 s shows that end of file was not
    // awaited.
    EXPECT_LT(took, 2s);
}

TEST(ChildProcess, FailsForAMissingOrRelativeProgram)
{
    auto missing = run_child_process("/nonexistent/claude", {}, 1s);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message().find("claude"), std::string::npos);
    EXPECT_FALSE(run_child_process("sh", {"-c", "true"}, 1s));
}

} // namespace
