// Finding libcurl's functions once, on the first request, and setting the library up.
#include "service/curl_library.h"

#include <string>

#include "platform/library.h"

#ifndef ORLO_HTTP_LIBRARY
#error "ORLO_HTTP_LIBRARY names the libcurl file to load"
#endif

namespace service {

namespace {

// Loads libcurl at run time and hands out a table of its functions. load_curl opens the file,
// looks up the functions, checks the version and only then sets the library up; a failure at any
// step becomes one error with a common opening. curl_library keeps the first outcome for the rest
// of the run, a failure included, so a failed load is not tried again.
std::unexpected<core::Error> load_failure(std::string reason) {
    return core::fail("Could not load the HTTP library: " + reason);
}

core::Result<CurlLibrary> find_functions(const platform::Library& library) {
    CurlLibrary curl{};
    // The function type is deduced from the slot, so each address is fetched with the type its
    // field declares.
    const auto find = [&library]<typename Function>(Function*& slot, const char* name) -> core::Status {
        auto found = library.function_as<Function>(name);
        if (!found) return std::unexpected(found.error());
        slot = *found;
        return {};
    };
    // In the order of the list, so the first one missing is the one reported.
    const core::Status found[] = {
        find(curl.global_init, "curl_global_init"),
        find(curl.version_info, "curl_version_info"),
        find(curl.easy_init, "curl_easy_init"),
        find(curl.easy_setopt, "curl_easy_setopt"),
        find(curl.easy_perform, "curl_easy_perform"),
        find(curl.easy_getinfo, "curl_easy_getinfo"),
        find(curl.easy_strerror, "curl_easy_strerror"),
        find(curl.easy_cleanup, "curl_easy_cleanup"),
        find(curl.slist_append, "curl_slist_append"),
        find(curl.slist_free_all, "curl_slist_free_all"),
    };
    // All lookups have already run by now; braced initialisers are evaluated left to right, which
    // keeps the list's order.
    for (const auto& status : found) {
        if (!status) return std::unexpected(status.error());
    }
    return curl;
}

}  // namespace

core::Result<CurlLibrary> load_curl(std::string_view file_name) {
    const auto library = platform::Library::load(file_name);
    if (!library) return load_failure(library.error().message());
    auto curl = find_functions(*library);
    if (!curl) return load_failure(curl.error().message());
    const curl_version_info_data* version = curl->version_info(CURLVERSION_NOW);
    // The version number packs major, minor and patch into one byte each, so 8.5.0 is 0x080500 and
    // a plain comparison orders versions. The minimum is the version of the headers compiled
    // against.
    if (version == nullptr || version->version_num < LIBCURL_VERSION_NUM) {
        return load_failure(library->file_name() + " is version " + (version ? version->version : "unknown") +
                            ", older than " + LIBCURL_VERSION);
    }
    if (const CURLcode code = curl->global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        return load_failure(library->file_name() + ": " + curl->easy_strerror(code));
    }
    return curl;
}

const core::Result<CurlLibrary>& curl_library() {
    // A local static is initialised once even when several threads make the first request
    // together; the others wait for it.
    static const core::Result<CurlLibrary> library = load_curl(ORLO_HTTP_LIBRARY);
    return library;
}

}  // namespace service
