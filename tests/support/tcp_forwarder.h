#pragma once
// A link between a program and a server on this machine, as a cable and a switch make one:
// it listens on a loopback TCP port and carries every connection to a Unix socket (the test
// server's). cut() makes it stop carrying anything while every connection stays open, as a
// link does when a cable or a switch goes: the kernel still takes the bytes, nothing answers.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TcpForwarder {
public:
    explicit TcpForwarder(std::string unix_socket);
    ~TcpForwarder();
    TcpForwarder(const TcpForwarder&) = delete;
    TcpForwarder& operator=(const TcpForwarder&) = delete;

    int port() const { return port_; }
    bool listening() const { return listener_ >= 0; }
    void cut();
    void mend();

private:
    void run();
    void wake();
    std::string target_;
    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::atomic<bool> cut_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
