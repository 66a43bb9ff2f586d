// One PostgreSQL server for the whole program.
#include "support/pg_environment.h"

namespace {
[[maybe_unused]] ::testing::Environment* const pg_environment =
    ::testing::AddGlobalTestEnvironment(std::make_unique<PgEnvironment>().release());
}  // namespace
