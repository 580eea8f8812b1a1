#pragma once

// A program run as a child with its standard output and error on pipes:
// wait for a line it prints, read what it wrote, wait for its exit. A child
// still running at the end of the scope is killed and reaped.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zktest {

class ProgramChild {
public:
    // `environment` is set in the child on top of this process's own.
    ProgramChild(const std::string& program, const std::vector<std::string>& arguments,
                 const std::vector<std::pair<std::string, std::string>>& environment = {}) {
        int out[2], err[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        if (pipe2(err, O_CLOEXEC) != 0) {
            close(out[0]);
            close(out[1]);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const auto& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
    }
    ~ProgramChild() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
        if (err_ >= 0) close(err_);
    }
    ProgramChild(const ProgramChild&) = delete;
    ProgramChild& operator=(const ProgramChild&) = delete;

    pid_t Pid() const { return pid_; }

    // Reads standard output until it holds `marker` as a line, or the time-out.
    bool WaitForLine(const std::string& marker, int timeoutMs) {
        return ReadUntil(out_, output_, marker + "\n", timeoutMs);
    }
    // Reads standard error, while the child runs, until it holds `text`.
    bool WaitForErrorText(const std::string& text, int timeoutMs) {
        return ReadUntil(err_, errorSoFar_, text, timeoutMs);
    }
    // What standard output held up to the last WaitForLine.
    const std::string& Output() const { return output_; }

    // Standard error up to its end: only once the child has exited.
    std::string ErrorText() {
        std::string text = errorSoFar_;
        char buffer[512];
        ssize_t size;
        while ((size = read(err_, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(size));
        return text;
    }

    // The exit code, or -1 when it did not end normally within the time-out.
    int Wait(int timeoutMs) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    static bool ReadUntil(int fd, std::string& into, const std::string& text, int timeoutMs) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (into.find(text) == std::string::npos) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd entry{fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0)
                return false;
            char buffer[512];
            const ssize_t size = read(fd, buffer, sizeof buffer);
            if (size <= 0) return false;
            into.append(buffer, static_cast<std::size_t>(size));
        }
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    bool reaped_ = false;
    std::string output_;
    std::string errorSoFar_;  // standard error read by WaitForErrorText
};

}  // namespace zktest
