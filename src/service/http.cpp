// The HTTP client on libcurl: a new easy handle per request, so no connection, cookie or DNS entry is
// shared between requests or threads. libcurl itself is loaded by the first request
// (service/curl_library.h).
#include "service/http.h"

#include <limits>
#include <memory>

#include "core/unicode.h"
#include "embedded/ca_bundle.h"
#include "service/curl_library.h"

#ifndef ORLO_USER_AGENT
#define ORLO_USER_AGENT "orlo-launcher"
#endif

namespace service {

namespace {

// Counts inside the request's whole time-out, so it only decides for requests that allow more:
// with the default of 10 s, a connection that never completes ends after 10 s, not 30.
constexpr long connect_timeout_ms = 30'000;
constexpr std::size_t unlimited = std::numeric_limits<std::size_t>::max();

// The function pointer travels with the deleter because libcurl is loaded at run time and there is
// no linked symbol to call. `unique_ptr` skips the deleter for a null handle.
struct EasyDeleter {
    decltype(&curl_easy_cleanup) cleanup;
    void operator()(CURL* handle) const { cleanup(handle); }
};
struct SlistDeleter {
    decltype(&curl_slist_free_all) free_all;
    void operator()(curl_slist* list) const { free_all(list); }
};

// Tab, CR, LF and NUL all count, so a checked value can neither begin a second header line nor be
// cut short by `c_str()`.
bool has_control(std::string_view text) {
    for (const char c : text) {
        // Without the cast, a platform with signed `char` would see bytes from 0x80 up as
        // negative, below 0x20, and refuse all non-ASCII text.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

// RFC 9110 token characters, for header names and the method.
bool is_token(std::string_view text) {
    // An empty name or method has no character to fail the loop, so it is refused here.
    if (text.empty()) return false;
    for (const char c : text) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) return false;
    }
    return true;
}

bool has_header(const HttpRequest& request, std::string_view name) {
    for (const auto& header : request.headers) {
        if (core::ascii_iequals(header.name, name)) return true;
    }
    return false;
}

// Line ends go from the back as well, since curl hands over each header line with its CR LF: "
// image/webp\r\n" becomes "image/webp". The result is a view into the argument and must be copied
// before curl's buffer goes away.
std::string_view trim_ows(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// What one `http_send` shares with its two callbacks. It lives on that call's stack, and the
// callbacks run inside `easy_perform` on the same thread, so it needs no lock.
struct Transfer {
    const CurlLibrary* api = nullptr;
    const HttpRequest* request = nullptr;
    CURL* handle = nullptr;
    HttpResponse response;
    // Set once, by the first header block whose status is 200 or above; until then `on_body`
    // discards what arrives.
    bool head_done = false;
    std::size_t limit = 0;
    bool streaming = false;
    bool stopped = false;  // we ended the transfer on purpose: limit reached or no body wanted
    // A callback can only tell curl "stop", so the sink's own error waits here for `http_send` to
    // return it.
    std::optional<core::Error> sink_error;
};

// Decides at the end of the final header block what becomes of the body.
bool finish_head(Transfer& transfer) {
    long status = 0;
    transfer.api->easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) {
        // An interim 1xx answer: its headers are not the answer's.
        transfer.response.headers.clear();
        return true;
    }
    transfer.response.status = static_cast<int>(status);
    transfer.head_done = true;
    // A sink gets success answers only: with one set, a 200 streams, while a 404 falls through to
    // `body_limit`.
    transfer.streaming = transfer.request->sink && status < 400;
    if (transfer.streaming) {
        transfer.limit = unlimited;
        return true;
    }
    // Asked once per answer, when the status is known. A missing `body_limit` counts as 0, which
    // ends the transfer at the headers.
    transfer.limit = transfer.request->body_limit ? transfer.request->body_limit(static_cast<int>(status)) : 0;
    if (transfer.limit == 0) {
        // Returning false makes `on_header` answer 0, which curl reports as a write error; this
        // flag lets `http_send` still take it as a complete answer.
        transfer.stopped = true;
        return false;
    }
    return true;
}

// curl calls this once per whole header line, and the data is not null-terminated. Any return
// value other than `length` aborts the transfer.
size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    if (line == "\r\n" || line == "\n") return finish_head(transfer) ? length : 0;
    // A status line opens a new header block, so headers collected from an earlier block are
    // dropped.
    if (line.starts_with("HTTP/")) {
        transfer.response.headers.clear();
        return length;
    }
    // Only the first colon splits: "X-Time: 10:20" gives the name "X-Time" and the value "10:20".
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return length;
    transfer.response.headers.push_back(
        {std::string(trim_ows(line.substr(0, colon))), std::string(trim_ows(line.substr(colon + 1)))});
    return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    if (!transfer.head_done) return length;
    const std::string_view chunk(data, length);
    if (transfer.streaming) {
        // An exception must not unwind through libcurl's C frames, so it is turned into the
        // request's error here.
        try {
            if (auto status = transfer.request->sink(transfer.response, chunk); !status) {
                transfer.sink_error = std::move(status.error());
                return 0;
            }
        } catch (const std::exception& error) {
            transfer.sink_error = core::Error(error.what());
            return 0;
        }
        return length;
    }
    // Cannot wrap, because the body never grows past the limit. With a limit of 5 and 3 bytes
    // kept, room is 2: a chunk of 4 adds 2 bytes and marks the body truncated, while a chunk of 2
    // fills it exactly and stops below without that mark. Callers therefore look at the size too.
    const std::size_t room = transfer.limit - transfer.response.body.size();
    if (length > room) {
        transfer.response.body.append(chunk.substr(0, room));
        transfer.response.body_truncated = true;
        transfer.stopped = true;
        return 0;
    }
    transfer.response.body.append(chunk);
    // Every reader asks for one byte past its cap, so once the limit is kept nothing more is wanted.
    // Waiting for the end of the body would let a sender that holds the connection open turn a
    // too-large answer into a time-out.
    if (transfer.response.body.size() == transfer.limit) {
        transfer.stopped = true;
        return 0;
    }
    return length;
}

std::string header_line(const HttpHeader& header) {
    // curl sends "Name;" as a header with an empty value; "Name:" would remove the header.
    if (header.value.empty()) return header.name + ";";
    return header.name + ": " + header.value;
}

core::Error transport_error(const CurlLibrary& api, const std::string& url, CURLcode code, const char* detail) {
    std::string text = url + ": ";
    // curl's buffer holds the more specific text but may stay empty; the general text for the code
    // then takes its place.
    text += (detail != nullptr && detail[0] != '\0') ? detail : api.easy_strerror(code);
    return core::Error(std::move(text));
}

std::string_view ca_bundle() {
    static const std::string_view bundle = embedded::ca_bundle(ORLO_CA_BUNDLE_NAME).value_or(std::string_view());
    return bundle;
}

}  // namespace

std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
    for (const auto& entry : headers) {
        // The view points into the stored header and lasts only as long as `headers` is left
        // unchanged.
        if (core::ascii_iequals(entry.name, name)) return std::string_view(entry.value);
    }
    return std::nullopt;
}

core::Status http_global_init() {
    const auto& library = curl_library();
    if (!library) return std::unexpected(library.error());
    return {};
}

HttpOutcome http_send(const HttpRequest& request) {
    const std::string& url = request.url;
    // These checks come before the library is loaded, so a malformed request fails the same way
    // whether or not libcurl can be had.
    if (has_control(url)) return core::fail(url + ": URL holds a control character");
    if (!is_token(request.method)) return core::fail(url + ": invalid request method");
    for (const auto& header : request.headers) {
        if (!is_token(header.name)) return core::fail(url + ": invalid header name");
        if (has_control(header.value)) return core::fail(url + ": invalid value for header " + header.name);
    }
    const auto& library = curl_library();
    if (!library) return core::fail(url + ": " + library.error().message());
    const CurlLibrary& api = *library;

    std::unique_ptr<CURL, EasyDeleter> handle(api.easy_init(), EasyDeleter{api.easy_cleanup});
    if (!handle) return core::fail(url + ": could not create an HTTP client");
    CURL* curl = handle.get();

    std::unique_ptr<curl_slist, SlistDeleter> headers(nullptr, SlistDeleter{api.slist_free_all});
    const auto add_header = [&api, &headers](const std::string& line) {
        curl_slist* grown = api.slist_append(headers.get(), line.c_str());
        if (grown == nullptr) return false;
        // The append usually returns the same head that is already owned. Calling `reset` without
        // `release` would free the very list that `grown` points to.
        headers.release();
        headers.reset(grown);
        return true;
    };
    bool headers_ok = true;
    // After one failed append the `&&` skips the rest, so no request goes out with a header
    // missing.
    for (const auto& header : request.headers) headers_ok = headers_ok && add_header(header_line(header));
    if (!has_header(request, "Accept")) headers_ok = headers_ok && add_header("Accept: */*");
    // curl's own additions that this client never sends.
    headers_ok = headers_ok && add_header("Expect:");
    // With a POST body curl would otherwise name a form content type by itself; a name with
    // nothing after the colon removes that header.
    if (!has_header(request, "Content-Type")) headers_ok = headers_ok && add_header("Content-Type:");
    if (!headers_ok) return core::fail(url + ": out of memory");

    Transfer transfer;
    transfer.api = &api;
    transfer.request = &request;
    transfer.handle = curl;
    transfer.response.url = url;
    char error_buffer[CURL_ERROR_SIZE] = {};

    const std::string_view bundle = ca_bundle();
    // NOCOPY leaves curl with only the pointer, so the bytes must outlive the transfer; the static
    // view in `ca_bundle` refers to the embedded data.
    curl_blob ca_blob{const_cast<char*>(bundle.data()), bundle.size(), CURL_BLOB_NOCOPY};

    const std::string& method = request.method;
    // POST, PUT and PATCH send a body even when none is given, with length 0; a DELETE without one
    // sends none.
    const bool sends_body = request.body.has_value() || method == "POST" || method == "PUT" || method == "PATCH";
    static const std::string no_body;
    const std::string& body = request.body ? *request.body : no_body;

    api.easy_setopt(curl, CURLOPT_URL, url.c_str());
    // The URL is sent as built: dot segments are the receiver's business, not squashed here.
    api.easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    api.easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for its time-outs, which would not suit requests made on
    // several threads.
    api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // curl reads 0 as no time limit at all.
    api.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
    api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, connect_timeout_ms);
    // curl unpacks the answer before calling `on_body`, so limits and sinks deal in decoded bytes.
    api.easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "gzip");
    // An empty proxy turns proxies off, the ones named by http_proxy and friends included.
    api.easy_setopt(curl, CURLOPT_PROXY, "");
    api.easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    api.easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    api.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    api.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Our own floor: the TLS library's default one is only as high as the machine's configuration says.
    api.easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    // Only the compiled-in roots: no bundle file, no certificate folder of the system.
    api.easy_setopt(curl, CURLOPT_CAINFO, nullptr);
    api.easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    api.easy_setopt(curl, CURLOPT_CAINFO_BLOB, &ca_blob);
    api.easy_setopt(curl, CURLOPT_USERAGENT, ORLO_USER_AGENT);
    api.easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    api.easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
    api.easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    api.easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    api.easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);

    if (method == "GET") {
        api.easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        api.easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else {
        if (sends_body) {
            api.easy_setopt(curl, CURLOPT_POST, 1L);
            // The explicit size lets a body hold NUL bytes. curl does not copy the data, so `body`
            // must stay alive until `easy_perform` returns.
            api.easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            api.easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        }
        // Replaces only the method word: a PUT goes out as a POST-style transfer named PUT, and a
        // DELETE without a body as a GET-style one named DELETE.
        if (method != "POST") api.easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    const CURLcode code = api.easy_perform(curl);
    // Comes before the check of `code`, which would show a sink's failure only as a general write
    // error.
    if (transfer.sink_error) return std::unexpected(std::move(*transfer.sink_error));
    // A deliberate stop excuses a write error and nothing else; a time-out or broken connection
    // still fails the request.
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && transfer.stopped)) {
        return std::unexpected(transport_error(api, url, code, error_buffer));
    }
    if (!transfer.head_done) {
        long status = 0;
        api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        transfer.response.status = static_cast<int>(status);
    }
    // The move is spelled out because a member of a local is not moved by itself on return, and
    // the body would be copied.
    return std::move(transfer.response);
}

core::Error http_status_error(const HttpResponse& response) {
    return core::Error::with_http_status(response.url + ": status code " + std::to_string(response.status),
                                         response.status);
}

HttpOutcome http_require_success(HttpOutcome outcome) {
    // 399 passes through as an answer, 400 becomes an error. A transport failure stops at the
    // first test, so its missing response is never read.
    if (outcome && outcome->status >= 400) return std::unexpected(http_status_error(*outcome));
    return outcome;
}

}  // namespace service
