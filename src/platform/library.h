// Shared libraries loaded while the program runs, for a library that only part of its work needs: the
// program starts without it, and the first piece of work that needs it pays for loading it.
#pragma once

#include <string>
#include <string_view>

#include "core/error.h"

namespace platform {

// The address of a function of a loaded library, to be cast to the function's own type.
using LibraryFunction = void (*)();

// A library loaded into the process. It is never unloaded: what it sets up for itself (tables,
// handlers, threads) may be in use until the process ends.
class Library {
public:
    // Loads the library `file_name`, a file name without any folder, with every function it needs
    // resolved now. On Windows only the program's own folder and the system folder are searched, for
    // the library and for the libraries it needs in turn: never the current folder or PATH, where
    // another program or a download could have put a file of that name. Elsewhere the dynamic linker
    // searches as it does for the libraries the program was linked with. The error names the file and
    // says why it could not be loaded.
    static core::Result<Library> load(std::string_view file_name);

    // The function `name` of the library, or an error naming both.
    core::Result<LibraryFunction> function(const char* name) const;

    // The same, as a pointer to the function's type, which the caller vouches for.
    template <typename Function>
    core::Result<Function*> function_as(const char* name) const {
        auto found = function(name);
        if (!found) return std::unexpected(found.error());
        return reinterpret_cast<Function*>(*found);
    }

    const std::string& file_name() const { return file_name_; }

private:
    Library(void* handle, std::string file_name) : handle_(handle), file_name_(std::move(file_name)) {}

    void* handle_;
    std::string file_name_;
};

// Whether `file_name` names a file without a folder: not empty, no separator, no drive.
bool is_plain_file_name(std::string_view file_name);

}  // namespace platform
