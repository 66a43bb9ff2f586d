#pragma once
// libpq, loaded when a PostgreSQL target is first opened rather than at every start: a run
// without a server maps none of libpq's chain (TLS, Kerberos, LDAP). The header gives the
// types only; every call goes through the table below.
#include <libpq-fe.h>

#include <string>

namespace records {

struct PqLibrary {
    decltype(&PQconnectStartParams) connectStartParams;
    decltype(&PQconnectPoll) connectPoll;
    decltype(&PQfinish) finish;
    decltype(&PQstatus) status;
    decltype(&PQtransactionStatus) transactionStatus;
    decltype(&PQerrorMessage) errorMessage;
    decltype(&PQconnectionNeedsPassword) connectionNeedsPassword;
    decltype(&PQsocket) socket;
    decltype(&PQsetnonblocking) setnonblocking;
    decltype(&PQsetNoticeProcessor) setNoticeProcessor;
    decltype(&PQsendQueryParams) sendQueryParams;
    decltype(&PQflush) flush;
    decltype(&PQconsumeInput) consumeInput;
    decltype(&PQisBusy) isBusy;
    decltype(&PQgetResult) getResult;
    decltype(&PQresultStatus) resultStatus;
    decltype(&PQresultErrorMessage) resultErrorMessage;
    decltype(&PQntuples) ntuples;
    decltype(&PQnfields) nfields;
    decltype(&PQgetisnull) getisnull;
    decltype(&PQgetvalue) getvalue;
    decltype(&PQgetlength) getlength;
    decltype(&PQcmdTuples) cmdTuples;
    decltype(&PQclear) clear;
    decltype(&PQconninfoParse) conninfoParse;
    decltype(&PQconndefaults) conndefaults;
    decltype(&PQconninfoFree) conninfoFree;
    decltype(&PQfreemem) freemem;
};

// The library, loaded on the first call and kept for the rest of the run; nullptr with the
// reason (one line) when it is not installed or lacks a function.
const PqLibrary* pq_library(std::string& why);

}  // namespace records
