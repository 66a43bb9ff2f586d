// Targets: which backend takes one, which are refused and why, and a password never shown.
#include <sys/stat.h>

#include "records/format.h"
#include "records/text_codec.h"
#include "records_fixture.h"

namespace {

using namespace records;
using namespace records_test;

class TargetsTest : public ::testing::Test {
protected:
    void TearDown() override { backends_reset(); }
    ScratchDir dir_{"iicadj-targets", ScratchDir::Enter::No};
};

TEST_F(TargetsTest, AnUnusableTargetIsRefusedAtOpenWithAOneLineReason) {
    const std::string dir = dir_.str();
    { std::ofstream(dir_ / "readonly.db") << ""; }
    ::chmod((dir_ / "readonly.db").c_str(), 0444);
    { std::ofstream(dir_ / "notes.db") << std::string(4096, 'x'); }
    {
        const StoreOpened newer = Store::open((dir_ / "newer.db").string());
        ASSERT_TRUE(newer.store) << newer.error;
    }
    open_backend((dir_ / "newer.db").string()).db->exec("INSERT INTO schema_version (version) VALUES ($1)",
                                                          {std::to_string(kSchemaVersion + 1)});
    struct Case {
        std::string target;
        std::string reason;
    };
    const Case cases[] = {
        {dir, "is a directory"},
        {dir + "/readonly.db", "is read-only"},
        {dir + "/notes.db", "not an SQLite database"},
        {dir + "/newer.db", "schema version " + std::to_string(kSchemaVersion + 1) + ", newer than this program's " +
                                std::to_string(kSchemaVersion)},
        {dir + "/no/such/dir/records.db", "its directory does not exist"},
        {"mysql://db.example/line", "no records backend takes this target"},
        {"", "no records target given"},
        {"postgresql://[::1/line", "postgresql://[::1/line: "},
        {"postgresql:///line?host=" + dir + "&port=notaport", "port"},
        {"postgresql:///line?nosuchoption=1", "nosuchoption"},
        {pg_server().uri("nosuchdb"), "database \"nosuchdb\" does not exist"},
        {"host=" + pg_server().socket_dir().string() + " dbname=nosuchdb", "database \"nosuchdb\" does not exist"},
        {"host=db dbname='unclosed", "host=db dbname='unclosed: "},
        {dir + "/foreign.db", "not an iicadj records file"},
    };
    {
        DatabaseOpened other = open_sqlite((dir_ / "foreign.db").string());
        ASSERT_TRUE(other.db) << other.error;
        ASSERT_TRUE(other.db->exec("CREATE TABLE notes (text TEXT)", {}).ok);
    }
    const auto file_text = [](const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string foreign = file_text(dir_ / "foreign.db");
    for (const Case& c : cases) {
        StoreOptions options;
        options.spool_path = (dir_ / "spool.db").string();
        const StoreOpened opened = Store::open(c.target, options);
        EXPECT_FALSE(opened.store) << c.target;
        EXPECT_NE(opened.error.find(c.reason), std::string::npos) << c.target << ": " << opened.error;
        EXPECT_EQ(opened.error.find('\n'), std::string::npos) << opened.error;
    }
    // Another program's file is left as it was; an empty file is made a records file.
    EXPECT_EQ(file_text(dir_ / "foreign.db"), foreign);
    { std::ofstream(dir_ / "empty.db") << ""; }
    const StoreOpened empty = Store::open(dir + "/empty.db");
    ASSERT_TRUE(empty.store) << empty.error;
    EXPECT_EQ(empty.store->schema_version(), kSchemaVersion);
    const StoreOpened bad_spool = Store::open(pg_server().uri(), {.spool_path = dir});
    EXPECT_FALSE(bad_spool.store);
    EXPECT_NE(bad_spool.error.find("records spool"), std::string::npos) << bad_spool.error;
}

TEST_F(TargetsTest, APasswordIsNeverShown) {
    const struct {
        std::string_view target, shown;
    } cases[] = {
        {"postgresql://line:s3cret@db.example:5432/records", "postgresql://line@db.example:5432/records"},
        {"postgres://line:s3/c@r@et@db/records?sslmode=require", "postgres://line@db/records?sslmode=require"},
        {"postgresql://db/records?password=s3cret&user=line", "postgresql://db/records?user=line"},
        {"postgresql://db/records?PASSWORD=s3cret", "postgresql://db/records"},
        {"postgresql://line@db/records", "postgresql://line@db/records"},
        {"/var/lib/iicadj/records.db", "/var/lib/iicadj/records.db"},
    };
    for (const auto& c : cases) EXPECT_EQ(redact_target(c.target), c.shown) << c.target;

    // libpq's keyword/value form, with the password given as libpq takes it.
    const struct {
        std::string_view target, shown;
    } keyword_cases[] = {
        {"host=db dbname=line user=station password=s3cret", "host=db dbname=line user=station password=***"},
        {"host=db password = 's3 cr\\'et' dbname=line", "host=db password = '***' dbname=line"},
        {"PASSWORD=s3cret host=db", "PASSWORD=*** host=db"},
        {"dbname=line  password=", "dbname=line  password="},
        {"dbname=line", "dbname=line"},
    };
    for (const auto& c : keyword_cases) {
        EXPECT_EQ(redact_target(c.target), c.shown) << c.target;
        EXPECT_EQ(backend_for(c.target), "postgresql") << c.target;
        EXPECT_EQ(target_has_password(c.target), c.target != c.shown) << c.target;
    }
    for (const char* uri : {"POSTGRESQL://db/line", "Postgres://db/line", "postgresql://db/line"})
        EXPECT_EQ(backend_for(uri), "postgresql") << uri;
    EXPECT_TRUE(target_has_password("postgresql://line:s3cret@db/records"));
    EXPECT_FALSE(target_has_password("postgresql://line@db/records"));

    // libpq quotes the text it cannot read, here a password with a bad percent escape.
    for (const std::string target : {"postgresql://line:s3c%zzret@db/records", "postgresql://db/x?password=s3c%zzret",
                                     "postgresql://line:ab%z@db/records"}) {
        const StoreOpened bad = Store::open(target, {.spool_path = (dir_ / "s.db").string()});
        EXPECT_FALSE(bad.store) << target;
        EXPECT_EQ(bad.error.find("s3c%zzret"), std::string::npos) << bad.error;
        EXPECT_EQ(bad.error.find("ab%z"), std::string::npos) << bad.error;
    }
    EXPECT_EQ(scrub_secrets("no such user s3cret", "host=db password=s3cret", "refused"), "no such user ***");
    EXPECT_EQ(scrub_secrets("it said ab", "host=db password=ab", "refused"), "refused");

    // Refused by the server, and reachable: neither the reason nor the shown target has it.
    const std::string base = pg_server().socket_dir().string();
    const StoreOpened refused =
        Store::open("postgresql://nobody:s3cret@/nosuchdb?host=" + base, {.spool_path = (dir_ / "s.db").string()});
    EXPECT_FALSE(refused.store);
    EXPECT_EQ(refused.error.find("s3cret"), std::string::npos) << refused.error;
    EXPECT_NE(refused.error.find("postgresql://nobody@/nosuchdb"), std::string::npos) << refused.error;
    const StoreOpened reached =
        Store::open(pg_server().uri() + "&password=s3cret", {.spool_path = (dir_ / "s.db").string()});
    ASSERT_TRUE(reached.store) << reached.error;
    EXPECT_EQ(reached.store->shown_target().find("s3cret"), std::string::npos);
    EXPECT_TRUE(reached.store->state().online);
    const StoreOpened by_keywords = Store::open("host=" + base + " dbname=postgres password=s3cret",
                                                {.spool_path = (dir_ / "s.db").string()});
    ASSERT_TRUE(by_keywords.store) << by_keywords.error;
    EXPECT_EQ(by_keywords.store->shown_target(), "host=" + base + " dbname=postgres password=***");
    EXPECT_TRUE(by_keywords.store->state().online);
    const StoreOpened upper = Store::open("POSTGRES:///postgres?host=" + base, {.spool_path = (dir_ / "s.db").string()});
    ASSERT_TRUE(upper.store) << upper.error;
    EXPECT_TRUE(upper.store->state().online);
}

TEST_F(TargetsTest, TheBackendTableGrowsRefusesADuplicateAndResets) {
    EXPECT_EQ(backend_for("postgres://db/x"), "postgresql");
    EXPECT_EQ(backend_for("records.db"), "sqlite");
    EXPECT_EQ(backend_for("mysql://x"), "");
    EXPECT_NE(register_backend({"sqlite", [](std::string_view) { return true; }, open_sqlite}), "");
    EXPECT_NE(register_backend({"", nullptr, nullptr}), "");
    const std::string local = (dir_ / "mem.db").string();
    ASSERT_EQ(register_backend({"memo", [](std::string_view t) { return t.starts_with("memo:"); },
                                [local](const std::string&, std::chrono::milliseconds) { return open_sqlite(local); }}),
              "");
    EXPECT_EQ(backend_for("memo:x"), "memo");
    const StoreOpened opened = Store::open("memo:x");
    ASSERT_TRUE(opened.store) << opened.error;
    EXPECT_TRUE(std::filesystem::exists(local));
    backends_reset();
    EXPECT_EQ(backend_for("memo:x"), "sqlite");
}

TEST(RecordsText, OrdinaryTextIsStoredAsItIsAndTheRestRoundTrips) {
    using namespace std::string_literals;
    for (const char* t : {"", "U-123", "Grüße", "a'b\"c;d", "\x7f tab\t"})
        EXPECT_EQ(encode_text(t), t) << "plain text reads the same in any SQL tool";
    for (const std::string& t : {"a\0b"s, "\xc3\x28"s, "\x01" "x"s, "\xed\xa0\x80"s, "\xf4\x90\x80\x80"s, "\xc0\xaf"s}) {
        const std::string stored = encode_text(t);
        EXPECT_NE(stored, t);
        EXPECT_TRUE(valid_utf8(stored));
        EXPECT_EQ(stored.find('\0'), std::string::npos);
        EXPECT_EQ(decode_text(stored), t);
    }
}

TEST(RecordsText, DateAndTimeBoundsInTheFormsPeopleAndSqlToolsWrite) {
    const struct {
        const char* tz;
        const char* text;
        Bound bound;
        std::optional<std::string> want;
    } cases[] = {
        {"UTC0", "2026-03-01", Bound::Since, "2026-03-01T00:00:00.000Z"},
        {"UTC0", "2026-03-01", Bound::Until, "2026-03-02T00:00:00.000Z"},
        {"UTC0", "2026-12-31", Bound::Until, "2027-01-01T00:00:00.000Z"},
        {"UTC0", "2024-02-28T23:59", Bound::Until, "2024-02-29T00:00:00.000Z"},
        {"UTC0", "2026-03-01T10:20:30Z", Bound::Since, "2026-03-01T10:20:30.000Z"},
        // What the records print, what psql and sqlite3 print, fractions and offsets.
        {"Europe/Berlin", "2027-01-04T06:50:39.754Z", Bound::Since, "2027-01-04T06:50:39.754Z"},
        {"Europe/Berlin", "2027-01-04T06:50:39.754Z", Bound::Until, "2027-01-04T06:50:39.755Z"},
        {"Europe/Berlin", "2027-01-04 06:50:39.754+00", Bound::Since, "2027-01-04T06:50:39.754Z"},
        {"Europe/Berlin", "2027-01-04 07:50:39.754321+01:00", Bound::Since, "2027-01-04T06:50:39.754Z"},
        {"Europe/Berlin", "2027-01-04 12:20:39-0530", Bound::Since, "2027-01-04T17:50:39.000Z"},
        {"Europe/Berlin", "2027-01-04T06:50:39,5Z", Bound::Since, "2027-01-04T06:50:39.500Z"},
        // No zone: the local time, a date the local day, also across a change of clocks.
        {"Europe/Berlin", "2027-01-04 07:50", Bound::Since, "2027-01-04T06:50:00.000Z"},
        {"Europe/Berlin", "2027-07-04 07:50:10", Bound::Since, "2027-07-04T05:50:10.000Z"},
        {"Europe/Berlin", "2027-01-04", Bound::Since, "2027-01-03T23:00:00.000Z"},
        {"Europe/Berlin", "2026-03-29", Bound::Until, "2026-03-29T22:00:00.000Z"},
        {"America/New_York", "2026-03-01", Bound::Until, "2026-03-02T05:00:00.000Z"},
        {"UTC0", "2026-02-30", Bound::Since, std::nullopt},
        {"UTC0", "2026-3-1", Bound::Since, std::nullopt},
        {"UTC0", "2026-03-01T24:00", Bound::Since, std::nullopt},
        {"UTC0", "2026-03-01T10:00+25:00", Bound::Since, std::nullopt},
        {"UTC0", "2026-03-01Z", Bound::Since, std::nullopt},
        {"UTC0", "2026-03-01 10:00:00.", Bound::Since, std::nullopt},
        {"UTC0", "today", Bound::Since, std::nullopt},
        {"UTC0", "9999-12-31", Bound::Until, std::nullopt},  // its end would not sort as a time
        {"UTC0", "0000-01-01", Bound::Since, std::nullopt},
    };
    for (const auto& c : cases) {
        const InZone zone(c.tz);
        EXPECT_EQ(time_bound(c.text, c.bound), c.want) << c.tz << " " << c.text;
    }
    const InZone berlin("Europe/Berlin");
    EXPECT_EQ(time_bound("2027-01-04 07:50", Bound::Since, Zone::Utc), "2027-01-04T07:50:00.000Z") << "--utc";
    EXPECT_EQ(stored_time("2027-01-04 07:50:39.5+01"), "2027-01-04T06:50:39.500Z") << "as PostgreSQL prints it";
    EXPECT_EQ(zone_name(Zone::Local), "Europe/Berlin");
    EXPECT_EQ(zone_name(Zone::Utc), "UTC");
    const std::optional<WallTime> w = wall_time("2027-07-04T05:50:10.000Z", Zone::Local);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->hour, 7u);
    EXPECT_EQ(w->offset_minutes, 120);
}

TEST(RecordsFormat, CsvCellsAreTextToASpreadsheetAndValidUtf8) {
    const struct {
        const char* text;
        const char* cell;
    } cases[] = {
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
        {"+1", "'+1"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\\tx"},
        {"\r=1", "'\\r=1"},
        {"a=b", "a=b"},
        {"bytes \xff\xfe end", "bytes \xEF\xBF\xBD\xEF\xBF\xBD end"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"esc \x1b[2J bell \x07", "esc \\x1b[2J bell \\x07"},
        {"c1 \xC2\x9B", "c1 \\u009b"},
        {"Grüße ★", "Grüße ★"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(csv_field(c.text), c.cell) << c.text;
        EXPECT_TRUE(valid_utf8(csv_field(c.text))) << c.text;
    }
}

TEST(RecordsFormat, CsvAndJsonLinesOfAListing) {
    EventRow a;
    a.id = "id-1";
    a.session = "s-1";
    a.seq = 1;
    a.time = "2026-03-01T08:00:01.000Z";
    a.station = "bench, 1";
    a.operator_name = "O\"Brien";
    a.unit = "line\r\nbreak";
    a.action = kActionVcpSet;
    a.result = Result::Ok;
    a.details = {{"code", 16}, {"value", 50}};
    EventRow b = a;
    b.id = "id-2";
    b.seq = 2;
    b.unit.reset();
    b.model = "CM1234.SFD";
    b.result = Result::Incomplete;
    const std::string csv = format_csv({a, b});
    EXPECT_EQ(csv,
              "id,session,seq,time,station,operator,unit,model,action,result,details\r\n"
              "id-1,s-1,1,2026-03-01T08:00:01.000Z,\"bench, 1\",\"O\"\"Brien\",line\\r\\nbreak,,vcp-set,ok,"
              "\"{\"\"code\"\":16,\"\"value\"\":50}\"\r\n"
              "id-2,s-1,2,2026-03-01T08:00:01.000Z,\"bench, 1\",\"O\"\"Brien\",,CM1234.SFD,vcp-set,incomplete,"
              "\"{\"\"code\"\":16,\"\"value\"\":50}\"\r\n");
    const std::string jsonl = format_jsonl({a, b});
    std::istringstream lines(jsonl);
    std::string line;
    std::vector<nlohmann::json> objects;
    while (std::getline(lines, line)) objects.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(objects.size(), 2u);
    for (const char* key : {"id", "session", "seq", "time", "station", "operator", "unit", "model", "action", "result", "details"})
        EXPECT_TRUE(objects[0].contains(key)) << key;
    EXPECT_TRUE(objects[0]["model"].is_null());
    EXPECT_TRUE(objects[1]["unit"].is_null());
    EXPECT_EQ(objects[1]["result"], "incomplete");
    EXPECT_EQ(objects[0]["details"]["value"], 50);
    EXPECT_NE(format_event(b).find("result    incomplete"), std::string::npos);
    const std::string table = format_table({a, b});
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 3) << "a line end in a unit code is shown, not sent";
    EXPECT_NE(table.find("line\\r\\nbreak"), std::string::npos) << table;
    EXPECT_EQ(table.find("ACTION"), table.find("vcp-set")  - (table.find('\n') + 1)) << "columns line up";
}

}  // namespace
