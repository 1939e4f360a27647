// A shared library opened at run time, and the functions taken from it: how the codecs reach
// LAME, libmpg123, libgsm and libsoxr only once a conversion needs them, so that a process that
// never converts with them neither loads nor relocates them.
#pragma once

#include <string>

namespace sonabrix::platform {

class SharedLibrary {
public:
    // Opens the library by its file name (a soname such as "libgsm.so.1", found the way the
    // dynamic loader finds it) with its symbols bound as they are called.
    explicit SharedLibrary(const char* name);
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // True when the library was opened and every Bind so far found its function.
    bool Usable() const { return handle_ != nullptr && failure_.empty(); }
    // Why the library is not usable, naming it: empty while it is.
    const std::string& Failure() const { return failure_; }

    // Sets `function` to the library's function of that name; false, with the failure noted,
    // when the library is not open or has no such function. `Function` is the function pointer
    // type the library's header declares.
    template <typename Function> bool Bind(Function& function, const char* symbol) {
        void* address = Find(symbol);
        // POSIX gives function addresses as object pointers; this is the one way back.
        function = reinterpret_cast<Function>(address);
        return address != nullptr;
    }

private:
    void* Find(const char* symbol);

    std::string name_;
    void* handle_ = nullptr;
    std::string failure_;
};

} // namespace sonabrix::platform
