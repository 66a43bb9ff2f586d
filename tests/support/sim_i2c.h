#pragma once
// The simulated monitor reached through i2c-dev: a simulated kernel adapter whose far side
// is the monitor's virtual port, the adapter opened, and the i2c-dev transport installed
// under the frames for the life of the object.
//
//   SimBus bus;
//   SimI2c i2c(bus);                 // frames now go as messages through the fake kernel
//   set_vcp(0x10, 0x42);
//   EXPECT_EQ(i2c.kernel().log().rdwr_calls, 1);
#include <string>

#include "bus/i2c_dev_transport.h"
#include "platform/hw/i2c_dev.h"
#include "sim/kernel_i2c.h"
#include "support/sim_bus.h"

class SimI2c {
public:
    static constexpr const char* kPath = "/dev/i2c-4";

    // The adapter as given, on the lines of bus's monitor, opened and installed.
    explicit SimI2c(SimBus& bus, SimAdapter adapter = {});
    ~SimI2c();
    SimI2c(const SimI2c&) = delete;
    SimI2c& operator=(const SimI2c&) = delete;

    SimI2cKernel& kernel() { return kernel_; }
    SimAdapter& adapter() { return *adapter_; }
    I2cDevice& device() { return device_; }
    I2cDevTransport& transport() { return transport_; }

private:
    SimI2cKernel kernel_;
    SimAdapter* adapter_ = nullptr;
    I2cDevice device_;
    I2cDevTransport transport_{device_};
    BusTransport* before_ = nullptr;  // put back when the adapter goes
};
