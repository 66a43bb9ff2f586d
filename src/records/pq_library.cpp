#include "records/pq_library.h"

#include <dlfcn.h>

namespace records {

namespace {

// The soname of libpq's ABI; Debian's libpq5 installs it.
constexpr const char* kSoname = "libpq.so.5";

struct Loaded {
    PqLibrary api{};
    std::string why;
    bool ok = false;
};

template <typename Fn>
bool bind(void* handle, const char* name, Fn& slot, std::string& why) {
    void* symbol = ::dlsym(handle, name);
    if (symbol == nullptr) {
        why = std::string(kSoname) + " has no " + name + ": a newer libpq5 is needed";
        return false;
    }
    slot = reinterpret_cast<Fn>(symbol);
    return true;
}

Loaded load() {
    Loaded loaded;
    // The handle stays open for the run: the connections' functions live in it.
    void* handle = ::dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        loaded.why = std::string("PostgreSQL records need libpq (") + kSoname + ", Debian package libpq5)";
        return loaded;
    }
    PqLibrary& a = loaded.api;
    std::string& w = loaded.why;
    loaded.ok = bind(handle, "PQconnectStartParams", a.connectStartParams, w) &&
                bind(handle, "PQconnectPoll", a.connectPoll, w) && bind(handle, "PQfinish", a.finish, w) &&
                bind(handle, "PQstatus", a.status, w) && bind(handle, "PQtransactionStatus", a.transactionStatus, w) &&
                bind(handle, "PQerrorMessage", a.errorMessage, w) &&
                bind(handle, "PQconnectionNeedsPassword", a.connectionNeedsPassword, w) &&
                bind(handle, "PQsocket", a.socket, w) && bind(handle, "PQsetnonblocking", a.setnonblocking, w) &&
                bind(handle, "PQsetNoticeProcessor", a.setNoticeProcessor, w) &&
                bind(handle, "PQsendQueryParams", a.sendQueryParams, w) && bind(handle, "PQflush", a.flush, w) &&
                bind(handle, "PQconsumeInput", a.consumeInput, w) && bind(handle, "PQisBusy", a.isBusy, w) &&
                bind(handle, "PQgetResult", a.getResult, w) && bind(handle, "PQresultStatus", a.resultStatus, w) &&
                bind(handle, "PQresultErrorMessage", a.resultErrorMessage, w) &&
                bind(handle, "PQntuples", a.ntuples, w) && bind(handle, "PQnfields", a.nfields, w) &&
                bind(handle, "PQgetisnull", a.getisnull, w) && bind(handle, "PQgetvalue", a.getvalue, w) &&
                bind(handle, "PQgetlength", a.getlength, w) && bind(handle, "PQcmdTuples", a.cmdTuples, w) &&
                bind(handle, "PQclear", a.clear, w) && bind(handle, "PQconninfoParse", a.conninfoParse, w) &&
                bind(handle, "PQconndefaults", a.conndefaults, w) &&
                bind(handle, "PQconninfoFree", a.conninfoFree, w) && bind(handle, "PQfreemem", a.freemem, w);
    return loaded;
}

}  // namespace

const PqLibrary* pq_library(std::string& why) {
    static const Loaded loaded = load();
    if (!loaded.ok) {
        why = loaded.why;
        return nullptr;
    }
    return &loaded.api;
}

}  // namespace records
