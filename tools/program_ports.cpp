// Programs other than the player (tests, benchmarks, fuzz targets, the demo generator) start
// with the ports installed as the player installs them at its start.
#include "game/service_ports.h"

namespace {
const bool kPortsInstalled = (InstallServicePorts(), true);
}  // namespace
