// The station screen in a terminal over a link to its server that is cut while the connection
// stays open (a cable or a switch gone): the idle station finds it within its check and the
// call's deadline, shows the records offline, still takes Esc, and shows them online again
// once the link carries again.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "records/pg_database.h"
#include "support/pg_server.h"
#include "support/scratch_dir.h"
#include "support/tcp_forwarder.h"
#include "support/tmux.h"

namespace {

const std::string kStationModel = std::string(IICADJ_DEMO_DIR) + "/CRT15S.SFD";

std::string link_database() {
    const std::string name = "link" + std::to_string(::getpid());
    records::DatabaseOpened admin = records::open_postgres(pg_server().uri());
    EXPECT_TRUE(admin.db && admin.db->connected()) << admin.error;
    if (admin.db) admin.db->exec("CREATE DATABASE " + name, {});
    return name;
}

TEST(StationLink, ACutLinkShowsOfflineEscStaysTakenAndTheMendShowsOnline) {
    if (!pg_server().running()) {
        ASSERT_TRUE(pg_server().start().empty());
    }
    ScratchDir dir("iicadj-station-link");
    TcpForwarder link((pg_server().socket_dir() / ".s.PGSQL.5432").string());
    ASSERT_TRUE(link.listening());
    const std::string target = "host=127.0.0.1 port=" + std::to_string(link.port()) + " dbname=" + link_database();
    const std::string cmd = std::string(IICADJ_BINARY) + " --simulate --station bench --made 2024-W07 --records '" +
                            target + "' --records-spool " + (dir / "spool.db").string() +
                            " --records-timeout 1 line " + kStationModel;
    TmuxSession t(cmd, 80, 25, "tmux-256color", dir.str());
    ASSERT_TRUE(t.started());
    ASSERT_TRUE(t.wait_for("Scan a unit's code"));
    ASSERT_TRUE(t.wait_for("Records:  online"));

    const auto cut_at = std::chrono::steady_clock::now();
    link.cut();
    ASSERT_TRUE(t.wait_for("Records:  offline"));
    std::printf("station: cut link to \"offline\" on the screen in %.2f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - cut_at).count());
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for("Leave the station?"));
    t.keys({"n"});
    ASSERT_TRUE(t.wait_for("Scan a unit's code"));

    link.mend();
    ASSERT_TRUE(t.wait_for("Records:  online"));
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for("Leave the station?"));
    t.keys({"y"});
    EXPECT_EQ(t.wait_exit(), std::optional<int>(0));
}

}  // namespace
