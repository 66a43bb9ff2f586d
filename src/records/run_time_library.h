#pragma once
// A client library opened when its first target is, not at every start: the handle, kept for
// the rest of the run, and its functions looked up one by one into a table.
#include <dlfcn.h>

#include <string>

namespace records {

class RunTimeLibrary {
public:
    // soname: the library's ABI name; package: the Debian package that installs it; needed_by:
    // what needs it, for the reason ("records files need SQLite").
    RunTimeLibrary(const char* soname, const char* package, const std::string& needed_by)
        : soname_(soname), package_(package), handle_(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
        if (handle_ == nullptr) why_ = needed_by + " (" + soname + ", Debian package " + package + ")";
    }

    // Looks one function up; false, with the reason, when the library is missing or lacks it.
    template <typename Fn>
    bool bind(const char* name, Fn& slot) {
        if (handle_ == nullptr) return false;
        void* symbol = ::dlsym(handle_, name);
        if (symbol == nullptr) {
            why_ = std::string(soname_) + " has no " + name + ": a newer " + package_ + " is needed";
            return false;
        }
        slot = reinterpret_cast<Fn>(symbol);
        return true;
    }

    const std::string& why() const { return why_; }

private:
    const char* soname_;
    const char* package_;
    void* handle_;  // never closed: the tables point into it
    std::string why_;
};

// A library's table of functions as it was filled, once: the table, or the reason it is not.
template <typename Api>
struct LoadedTable {
    Api api{};
    std::string why;
    bool ok = false;

    const Api* get(std::string& reason) const {
        if (!ok) reason = why;
        return ok ? &api : nullptr;
    }
};

}  // namespace records
