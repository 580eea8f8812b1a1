// zkgate: the modules' values on an MQTT broker, as a service without a display.
#include <csignal>
#include <iostream>

#include "gate/GatewayProgram.h"

int main(int argc, char* argv[]) {
    // Taken by sigtimedwait in the main thread only: blocked before any
    // other thread starts, so every thread inherits the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return zk::gate::RunZkgate(argc, argv, std::cout, std::cerr);
}
