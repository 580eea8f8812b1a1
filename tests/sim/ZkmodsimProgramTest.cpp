#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "TempFolder.h"

namespace {

// zkmodsim as a child with its stdout and stderr on pipes.
class Child {
public:
    Child(const std::vector<std::string>& arguments, const std::string& runtimeDir) {
        int out[2], err[2];
        if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(ZKMODSIM_PATH)};
            for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(ZKMODSIM_PATH, argv.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~Child() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
        if (err_ >= 0) close(err_);
    }

    // Reads stdout until it holds `marker` as a line, or the time-out.
    bool WaitForLine(const std::string& marker, int timeoutMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (output_.find(marker + "\n") == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd pfd{out_, POLLIN, 0};
            if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return false;
            char buffer[512];
            const ssize_t size = read(out_, buffer, sizeof buffer);
            if (size <= 0) return false;
            output_.append(buffer, static_cast<std::size_t>(size));
        }
        return true;
    }
    std::string ErrorText() {
        std::string text;
        char buffer[512];
        ssize_t size;
        while ((size = read(err_, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(size));
        return text;
    }
    // The exit code, or -1 when it did not end normally within the time-out.
    int Wait(int timeoutMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return -1;
            usleep(10'000);
        }
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pid_t Pid() const { return pid_; }
    const std::string& Output() const { return output_; }

private:
    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    bool reaped_ = false;
    std::string output_;
};

TEST(ZkmodsimProgram, ServesUntilSigtermThenCleansUp) {
    zktest::TempFolder runtime;
    Child child({"--udp-port", "0", "--module", "1:4411", "--module", "3:4412:2.00", "--com", "2"}, runtime.Path());
    ASSERT_GT(child.Pid(), 0);
    ASSERT_TRUE(child.WaitForLine("ready", 20000)) << child.Output() << child.ErrorText();
    const std::string link = runtime.Path() + "/zk/com2";
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_NE(child.Output().find(link), std::string::npos);
    EXPECT_NE(child.Output().find("zk9030.sock"), std::string::npos);

    kill(child.Pid(), SIGTERM);
    EXPECT_EQ(child.Wait(20000), 0);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    EXPECT_TRUE(std::filesystem::is_empty(runtime.Path() + "/zk"));
}

TEST(ZkmodsimProgram, BadOptionsExitWithTwo) {
    zktest::TempFolder runtime;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--bogus"}, {"--module", "1:4413"}, {"--fault", "garbage:prob=2"}, {"--com"}}) {
        Child child(arguments, runtime.Path());
        EXPECT_EQ(child.Wait(20000), 2) << arguments[0];
        EXPECT_NE(child.ErrorText().find("zkmodsim: "), std::string::npos);
    }
    EXPECT_TRUE(std::filesystem::is_empty(runtime.Path()));
}

}  // namespace
