#include "app/backends.h"

struct PortSetup::Impl {};
PortSetup::PortSetup(const AppOptions&) : impl_(std::make_unique<Impl>()) {}
PortSetup::~PortSetup() = default;
