/*
 * Runs zkmodsim as a child with its standard output on a pipe, and counts it ready only once that
 * output shows a line reading ready within five seconds. For UDP, the port comes from the
 * listening line printed before that. The destructor sends SIGTERM and falls back to SIGKILL if
 * the child is not reaped within five seconds.
 */
#include "SimulatorChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

namespace zkbench {

namespace {

constexpr int kStartPatienceMs = 5000;
constexpr auto kStopPatience = std::chrono::seconds(5);
constexpr std::string_view kUdpLine = "listening: udp 127.0.0.1:";

}  // namespace

SimulatorChild::SimulatorChild(Line line, unsigned comPort) {
    std::vector<std::string> arguments{ZKMODSIM_PATH, "--no-cards"};
    if (line == Line::Pty) {
        arguments.insert(arguments.end(), {"--com", std::to_string(comPort), "--no-udp"});
    } else {
        arguments.insert(arguments.end(), {"--no-com", "--udp-port", "0", "--udp-host6", ""});
    }
    int output[2];
    // O_CLOEXEC closes both pipe ends at execv, but dup2 does not carry the flag to stdout, so
    // only that copy reaches zkmodsim.
    if (pipe2(output, O_CLOEXEC) != 0) return;
    child_ = fork();
    if (child_ == 0) {
        dup2(output[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(ZKMODSIM_PATH, argv.data());
        _exit(127);
    }
    // Without this close the parent would keep a write end itself and never see end of file when
    // the child exits or fails to exec.
    close(output[1]);
    ready_ = child_ > 0 && ReadUntilReady(output[0]) && (line == Line::Pty || udpPort_ != 0);
    close(output[0]);
}

SimulatorChild::~SimulatorChild() {
    if (child_ <= 0) return;
    kill(child_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + kStopPatience;
    while (waitpid(child_, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool SimulatorChild::ReadUntilReady(int output) {
    std::string text;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartPatienceMs);
    for (;;) {
        for (std::size_t end; (end = text.find('\n')) != std::string::npos;
             text.erase(0, end + 1)) {
            const std::string_view lineText(text.data(), end);
            if (lineText == "ready") return true;
            if (lineText.starts_with(kUdpLine))
                udpPort_ = static_cast<std::uint16_t>(
                    std::strtoul(text.c_str() + kUdpLine.size(), nullptr, 10));
        }
        // Rounded up, so a fraction of a millisecond left still gets a wait.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry{output, POLLIN, 0};
        if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[512];
        const ssize_t size = read(output, buffer, sizeof buffer);
        if (size <= 0) return false;
        text.append(buffer, static_cast<std::size_t>(size));
    }
}

}  // namespace zkbench
