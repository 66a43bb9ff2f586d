#pragma once
// Why a device file refused to open, said from what the node shows: a node the package's
// seat rule serves is the seat user's (an ssh login is not the seat); a node a group may open
// names that group to join (or to log in again, for a user who joined since); a node no group
// may open needs a udev rule, named with its owner, group and mode. Everything is looked at
// through the system-call seam.
#include <string>

#include "platform/hw/bus_problem.h"

enum class NodeKind { i2c_adapter, printer_port };

// The directory udev keeps its database in (tags of each device, "c<major>:<minor>").
inline constexpr const char* kUdevDataDir = "/run/udev/data";

BusProblem permission_problem(const std::string& path, NodeKind kind);
