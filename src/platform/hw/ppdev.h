#pragma once
// A real printer port through Linux ppdev (/dev/parportN): the port is claimed while the
// program runs and released on every way out. Access needs the ppdev and parport_pc
// modules and membership of the group that owns the device (lp on Debian).
#include <cstdint>
#include <string>

#include "platform/hw/port_registers.h"
#include "platform/hw/bus_problem.h"
#include "platform/hw/busy_wait.h"

// The one-line reason, with its remedy, that a port could not be opened (claiming false) or
// claimed (true), from the errno of the failed call; EINTR on the claim is its time limit.
BusProblem ppdev_problem(const std::string& path, int err, bool claiming);
std::string ppdev_error(const std::string& path, int err, bool claiming);

class PpdevPort final : public PortRegisters {
public:
    // Another program may hold the port; the claim waits this long for it, then gives up.
    static constexpr unsigned kClaimLimitMs = 3000;
    static constexpr unsigned kCallLimitMs = 2000;

    // Opens and claims the port; on failure is_open() is false and error says why and what to
    // do, in one line.
    explicit PpdevPort(const std::string& path, unsigned delay_ns);
    ~PpdevPort() override;
    PpdevPort(const PpdevPort&) = delete;
    PpdevPort& operator=(const PpdevPort&) = delete;

    bool is_open() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }
    const BusProblem& problem() const { return problem_; }

    void write_data(std::uint8_t value) override;
    std::uint8_t read_status() override;
    void delay_unit() override { wait_.wait(); }
    std::string device() const override { return path_; }

    void release();  // idempotent; also runs from the program's exit hooks

private:
    int fd_ = -1;
    std::string path_;
    bool claimed_ = false;
    std::string error_;
    BusProblem problem_;
    BusyWait wait_;
};
