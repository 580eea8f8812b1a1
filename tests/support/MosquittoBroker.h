#pragma once

// A real Mosquitto broker for a test: on 127.0.0.1 at a free port, with a
// password file and an ACL written into the test's folder, and persistence,
// so that a restart keeps the sessions of clients that asked for one.
// Stopped at the end of the scope.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ProgramChild.h"

namespace zktest {

class MosquittoBroker {
public:
    // The broker's program; empty when Mosquitto is not installed.
    static std::string Program() { return Find("mosquitto"); }

    explicit MosquittoBroker(std::string folder) : folder_(std::move(folder)), port_(FreePort()) {}
    ~MosquittoBroker() { Stop(); }
    MosquittoBroker(const MosquittoBroker&) = delete;
    MosquittoBroker& operator=(const MosquittoBroker&) = delete;

    void AddUser(const std::string& name, const std::string& password) {
        users_.emplace_back(name, password);
    }
    // ACL lines ("user x", "topic read y/#").
    void SetAcl(std::string acl) { acl_ = std::move(acl); }
    // Lines for the listener ("cafile ...", "require_certificate true").
    void SetListenerOptions(std::string options) { listenerOptions_ = std::move(options); }
    std::uint16_t Port() const { return port_; }

    // Starts it (again, on the same port and data) and waits until it takes
    // connections.
    bool Start() {
        if (!written_ && !Write()) return false;
        broker_ = std::make_unique<ProgramChild>(
            Program(), std::vector<std::string>{"-c", folder_ + "/mosquitto.conf"});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Accepts()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    void Stop() {
        if (!broker_) return;
        kill(broker_->Pid(), SIGTERM);
        broker_->Wait(10000);
        broker_.reset();
    }
    std::string ErrorText() { return broker_ ? broker_->ErrorText() : std::string(); }

private:
    static std::string Find(const std::string& name) {
        std::vector<std::string> folders{"/usr/sbin", "/usr/local/sbin", "/usr/bin",
                                         "/usr/local/bin"};
        if (const char* path = std::getenv("PATH")) {
            std::string all = path;
            for (std::size_t start = 0; start <= all.size();) {
                const std::size_t colon = all.find(':', start);
                folders.push_back(all.substr(start, colon - start));
                if (colon == std::string::npos) break;
                start = colon + 1;
            }
        }
        for (const std::string& folder : folders) {
            const std::string candidate = folder + "/" + name;
            if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) return candidate;
        }
        return {};
    }

    static std::uint16_t FreePort() {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        close(fd);
        return ntohs(address.sin_port);
    }

    bool Accepts() const {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port_);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return ok;
    }

    bool Write() {
        const std::string passwords = folder_ + "/passwd";
        {
            std::ofstream out(passwords);
            for (const auto& [name, password] : users_) out << name << ":" << password << "\n";
        }
        chmod(passwords.c_str(), 0600);
        // Hashed in place, as the broker wants them.
        const std::string hash = Find("mosquitto_passwd") + " -U " + passwords;
        if (std::system(hash.c_str()) != 0) return false;
        std::ofstream(folder_ + "/acl") << acl_;
        chmod((folder_ + "/acl").c_str(), 0600);
        std::filesystem::create_directories(folder_ + "/data");
        std::ofstream(folder_ + "/mosquitto.conf")
            << "listener " << port_ << " 127.0.0.1\n"
            << listenerOptions_ << "allow_anonymous false\n"
            << "password_file " << passwords << "\n"
            << "acl_file " << folder_ << "/acl\n"
            << "persistence true\n"
            << "persistence_location " << folder_ << "/data/\n"
            << "max_queued_messages 100000\n"
            << "log_dest stderr\n"
            << "log_type error\n"
            // Started as root it would become "mosquitto", which cannot read
            // the test's files.
            << (geteuid() == 0 ? "user root\n" : "");
        written_ = true;
        return true;
    }

    std::string folder_;
    std::uint16_t port_;
    std::vector<std::pair<std::string, std::string>> users_;
    std::string acl_;
    std::string listenerOptions_;
    bool written_ = false;
    std::unique_ptr<ProgramChild> broker_;
};

}  // namespace zktest
