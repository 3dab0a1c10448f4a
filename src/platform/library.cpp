// What loading a library checks the same way on every system.
#include "platform/library.h"

namespace platform {

bool is_plain_file_name(std::string_view file_name) {
    return !file_name.empty() && file_name != "." && file_name != ".." &&
           file_name.find_first_of("/\\:") == std::string_view::npos && file_name.find('\0') == std::string_view::npos;
}

}  // namespace platform
