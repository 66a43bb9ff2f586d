#pragma once
// The test program's PostgreSQL server as a GoogleTest environment: made and started before the
// first test, stopped and its directory removed after the last, whatever the tests did. A server
// that cannot be started fails the program with the reason; nothing is skipped.
#include <gtest/gtest.h>

#include "support/pg_server.h"

class PgEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;
};
