/*
 * Fills one table with libpq's functions, found by name at run time, and hands it out. The first
 * request opens the library and binds the entries; the outcome, good or bad, is kept in a static
 * that later requests only read. A caller tests the pointer and finds the reason in why when it is
 * null.
 */
#include "records/pq_library.h"

#include "records/run_time_library.h"

namespace records {

namespace {

// The soname of libpq's ABI; Debian's libpq5 installs it.
constexpr const char* kSoname = "libpq.so.5";

LoadedTable<PqLibrary> load() {
    LoadedTable<PqLibrary> loaded;
    RunTimeLibrary library(kSoname, "libpq5", "PostgreSQL records need libpq");
    PqLibrary& a = loaded.api;
    // The chain stops at the first name that cannot be bound, so the reason kept is about that one
    // and later entries stay null. A partly filled table is not handed out, since get() gives it
    // only when ok is true.
    loaded.ok = library.bind("PQconnectStartParams", a.connectStartParams) &&
                library.bind("PQconnectPoll", a.connectPoll) && library.bind("PQfinish", a.finish) &&
                library.bind("PQstatus", a.status) && library.bind("PQtransactionStatus", a.transactionStatus) &&
                library.bind("PQerrorMessage", a.errorMessage) &&
                library.bind("PQconnectionNeedsPassword", a.connectionNeedsPassword) &&
                library.bind("PQsocket", a.socket) && library.bind("PQsetnonblocking", a.setnonblocking) &&
                library.bind("PQsetNoticeProcessor", a.setNoticeProcessor) &&
                library.bind("PQsendQueryParams", a.sendQueryParams) && library.bind("PQflush", a.flush) &&
                library.bind("PQconsumeInput", a.consumeInput) && library.bind("PQisBusy", a.isBusy) &&
                library.bind("PQgetResult", a.getResult) && library.bind("PQresultStatus", a.resultStatus) &&
                library.bind("PQresultErrorMessage", a.resultErrorMessage) &&
                library.bind("PQntuples", a.ntuples) && library.bind("PQnfields", a.nfields) &&
                library.bind("PQgetisnull", a.getisnull) && library.bind("PQgetvalue", a.getvalue) &&
                library.bind("PQgetlength", a.getlength) && library.bind("PQcmdTuples", a.cmdTuples) &&
                library.bind("PQclear", a.clear) && library.bind("PQconninfoParse", a.conninfoParse) &&
                library.bind("PQconndefaults", a.conndefaults) &&
                library.bind("PQconninfoFree", a.conninfoFree) && library.bind("PQfreemem", a.freemem);
    if (!loaded.ok) loaded.why = library.why();
    return loaded;
}

}  // namespace

const PqLibrary* pq_library(std::string& why) {
    // A local static is set up once even when threads race to it, so a failed load is not tried
    // again.
    static const LoadedTable<PqLibrary> loaded = load();
    return loaded.get(why);
}

}  // namespace records
