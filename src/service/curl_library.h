// libcurl as the HTTP layer reaches it: loaded when the first request is made instead of with the
// program, so that the window opens without it and without the libraries it pulls in (TLS,
// compression, international names). Its headers still give the types and constants.
#pragma once

#include <curl/curl.h>

#include <string_view>

#include "core/error.h"

namespace service {

// The functions of libcurl that the HTTP layer calls.
struct CurlLibrary {
    decltype(&curl_global_init) global_init;
    decltype(&curl_version_info) version_info;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
};

// Loads the libcurl of that file name (`platform::Library::load`), finds its functions, checks that it
// is no older than the headers this layer was built with (an older one would ignore options it does
// not know, the built-in root certificates among them), and sets it up for the process
// (curl_global_init, which both builds of libcurl the program uses make safe on any thread). Every
// failure is "Could not load the HTTP library: " followed by what went wrong.
core::Result<CurlLibrary> load_curl(std::string_view file_name);

// The program's libcurl, loaded by the first caller on whatever thread it runs; every later caller
// gets the same functions, or the same error.
const core::Result<CurlLibrary>& curl_library();

}  // namespace service
