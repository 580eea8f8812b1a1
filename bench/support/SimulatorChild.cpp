/*
 * Starts zkmodsim as a child and waits for it to print "ready", then takes its UDP port from the
 * same output. The runtime folder member is set up before the child starts. The destructor asks
 * the child to end with SIGTERM and waits for it.
 */
#include "SimulatorChild.h"

#include <signal.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace zkbench {

namespace {

constexpr int kStartPatienceMs = 5000;
constexpr int kStopPatienceMs = 5000;
constexpr std::string_view kUdpLine = "listening: udp 127.0.0.1:";

std::vector<std::string> ArgumentsFor(SimulatorChild::Line line, unsigned comPort,
                                      const std::vector<std::string>& options) {
    // For UDP, port 0 leaves the port to the simulator, which reports it in its output; `options`
    // are appended after these.
    std::vector<std::string> arguments =
        line == SimulatorChild::Line::Pty
            ? std::vector<std::string>{"--no-cards", "--com", std::to_string(comPort), "--no-udp"}
            : std::vector<std::string>{"--no-cards", "--no-com",    "--udp-port",
                                       "0",          "--udp-host6", ""};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return arguments;
}

}  // namespace

SimulatorChild::SimulatorChild(Line line, unsigned comPort, const std::vector<std::string>& options)
    : SimulatorChild(ArgumentsFor(line, comPort, options)) {
    // A UDP child whose port could not be read counts as not ready, even when it printed "ready".
    if (line == Line::Udp && udpPort_ == 0) ready_ = false;
}

SimulatorChild::SimulatorChild(const std::vector<std::string>& arguments)
    : child_(ZKMODSIM_PATH, arguments) {
    // A failed start, or no "ready" within 5 s, leaves the object not ready and the port at 0.
    if (child_.Pid() <= 0 || !child_.WaitForLine("ready", kStartPatienceMs)) return;
    const std::string& output = child_.Output();
    if (const auto at = output.find(kUdpLine); at != std::string::npos)
        udpPort_ = static_cast<std::uint16_t>(
            std::strtoul(output.c_str() + at + kUdpLine.size(), nullptr, 10));
    ready_ = true;
}

SimulatorChild::~SimulatorChild() {
    // Stopped cleanly, so that it removes what it published; killed
    // (by ProgramChild) only when it does not end in time.
    if (child_.Pid() > 0) {
        kill(child_.Pid(), SIGTERM);
        // Waits up to 5 s for the child to end.
        child_.Wait(kStopPatienceMs);
    }
}

}  // namespace zkbench
