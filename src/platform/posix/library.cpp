// Loading a library on POSIX systems: dlopen with every symbol bound at once and nothing added to the
// names other libraries see.
#include "platform/library.h"

#include <dlfcn.h>

namespace platform {

namespace {

// dlerror's text, which names the file; it is kept per thread, so this reads the caller's own.
std::string last_error(std::string_view fallback) {
    const char* text = dlerror();
    return text != nullptr ? std::string(text) : std::string(fallback);
}

}  // namespace

core::Result<Library> Library::load(std::string_view file_name) {
    std::string name(file_name);
    if (!is_plain_file_name(name)) return core::fail(name + ": not a library file name");
    // RTLD_LOCAL: the library's symbols stay its own, so no later lookup of the program binds to them.
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return core::fail(last_error(name + ": cannot be loaded"));
    return Library(handle, std::move(name));
}

core::Result<LibraryFunction> Library::function(const char* name) const {
    dlerror();
    void* address = dlsym(handle_, name);
    if (address == nullptr) return core::fail(last_error(file_name_ + ": no function " + name));
    return reinterpret_cast<LibraryFunction>(address);
}

}  // namespace platform
