/*
 * Forwards both hooks to pg_server(), turning a non-empty error into a fatal assertion.
 */
#include "support/pg_environment.h"

void PgEnvironment::SetUp() {
    const std::string error = pg_server().create();
    ASSERT_TRUE(error.empty()) << "the test PostgreSQL server cannot be started: " << error;
}

void PgEnvironment::TearDown() { pg_server().destroy(); }
