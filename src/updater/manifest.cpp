// The update check: the signed manifest fetched, proved authentic, its Release checked and compared
// with the installed version.
#include <array>
#include <charconv>

#include "service/http.h"
#include "service/url.h"
#include "updater/crypto.h"
#include "updater/updater.h"

namespace updater {

const std::string_view UPDATE_PUBLIC_KEY = ORLO_UPDATE_PUBLIC_KEY;
const std::string_view INSTALLED_VERSION = ORLO_INSTALLED_VERSION;

namespace {

constexpr std::string_view manifest_path = "/updates/stable/windows-x64/manifest.json";
constexpr std::size_t max_manifest_size = 16384;
constexpr std::uint64_t max_installer_size = 268435456;

core::Error invalid_manifest() { return core::Error("Invalid update manifest"); }

// Upper-case digits are refused because the install compares this text character for character
// with Sha256::finish_hex, which writes lower case; an upper-case digest could never match.
bool is_lower_hex_digest(std::string_view text) {
    if (text.size() != 64) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

std::optional<std::uint32_t> parse_version_part(std::string_view part) {
    // Nine digits reach at most 999999999, which fits in 32 bits, so the conversion below cannot
    // overflow and its result needs no check.
    if (part.empty() || part.size() > 9) return std::nullopt;
    // "0" passes and "01" does not, which gives each version a single spelling; the file name in
    // check_release is built from that spelling.
    if (part.size() > 1 && part.front() == '0') return std::nullopt;
    for (const char c : part) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint32_t value = 0;
    std::from_chars(part.data(), part.data() + part.size(), value);
    return value;
}

}  // namespace

core::Error invalid_key_error() { return core::Error("Invalid update public key"); }

// Each pass takes the text up to the next dot, and the third takes the rest. "1.2.3" gives 1, 2
// and 3; "1.2" fails on the second pass, where a dot is still required, and "1.2." fails on its
// empty third part.
std::optional<Version> parse_version(std::string_view text) {
    std::array<std::uint32_t, 3> parts{};
    std::size_t start = 0;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        const std::size_t dot = text.find('.', start);
        const bool last = index + 1 == parts.size();
        // The last part runs to the end; a further "." there makes a fourth part.
        if (last != (dot == std::string_view::npos)) return std::nullopt;
        const auto part = parse_version_part(text.substr(start, last ? std::string_view::npos : dot - start));
        if (!part) return std::nullopt;
        parts[index] = *part;
        // After the last part dot is npos and this wraps to 0, which is harmless because the loop
        // ends there.
        start = dot + 1;
    }
    return Version{parts[0], parts[1], parts[2]};
}

core::Status check_release(const model::Release& release) {
    if (!parse_version(release.version)) return std::unexpected(invalid_manifest());
    // The version has already parsed, so it holds only digits and dots, and the exact match keeps
    // path separators out of the file name: "1.2.3" allows only "orlo-launcher-1.2.3.exe". The
    // install relies on this when it joins the name to a folder and a URL.
    if (release.channel != "stable" || release.target != "windows-x64" ||
        release.filename != "orlo-launcher-" + release.version + ".exe" || release.size < 1 ||
        release.size > max_installer_size || !is_lower_hex_digest(release.sha256)) {
        return std::unexpected(invalid_manifest());
    }
    return {};
}

core::Result<std::optional<model::Release>> check_for_update(std::string_view base, const CheckOptions& options) {
    const auto key = decode_public_key(options.public_key);
    // A key that does not decode ends the check before the request is sent, with the reason kept
    // as the cause.
    if (!key) return std::unexpected(core::Error(invalid_key_error().message(), key.error()));

    const auto parsed_base = service::validate_api_base(base);
    if (!parsed_base) return std::unexpected(parsed_base.error());
    const auto url = service::join_path(*parsed_base, manifest_path);
    if (!url) return std::unexpected(url.error());

    service::HttpRequest request;
    request.url = url->text();
    request.timeout = options.timeout;
    // One byte past the cap tells a manifest of exactly 16 KiB from a larger one.
    request.body_limit = [](int status) -> std::size_t { return status < 400 ? max_manifest_size + 1 : 0; };
    const auto response = service::http_send(request);
    if (!response) return std::unexpected(response.error());
    // This has to come before the general test for 400 and above, which would turn "nothing
    // published" into an error.
    if (response->status == 404) return std::nullopt;
    if (response->status >= 400) return std::unexpected(service::http_status_error(*response));
    if (response->status != 200) return core::fail("Could not check for updates");
    if (response->body.size() > max_manifest_size) return std::unexpected(invalid_manifest());
    return read_manifest(response->body, *key, options.installed_version);
}

core::Result<std::optional<model::Release>> read_manifest(std::string_view body, const PublicKey& key,
                                                          std::string_view installed_version) {
    const auto envelope = model::Envelope::from_json_bytes(body);
    if (!envelope) return core::fail(invalid_manifest().message(), envelope.error());
    const auto payload = decode_base64url(envelope->payload);
    if (!payload) return core::fail(invalid_manifest().message(), core::Error("the payload is not base64url text"));
    const auto signature = decode_base64url(envelope->signature);
    if (!signature) {
        return core::fail("Invalid update signature", core::Error("the signature is not base64url text"));
    }
    // verify_signature refuses a wrong length too, but only with false; testing here lets the
    // error name the actual size.
    if (signature->size() != 64) {
        return core::fail("Invalid update signature",
                          core::Error("the signature is " + std::to_string(signature->size()) + " bytes, not 64"));
    }
    // Nothing of the payload is looked at before it is known to come from the key's holder.
    if (!verify_signature(*signature, *payload, key)) {
        return core::fail("Invalid update signature", core::Error("the signature does not match the payload"));
    }

    // The Release is parsed from the same decoded bytes the signature was checked over, so no
    // unsigned field of the envelope can reach it.
    auto release = model::Release::from_json_bytes(*payload);
    if (!release) return core::fail(invalid_manifest().message(), release.error());
    const auto published = parse_version(release->version);
    if (!published) return std::unexpected(invalid_manifest());
    const auto installed = parse_version(installed_version);
    if (!installed) return core::fail("Invalid installed version");
    if (auto valid = check_release(*release); !valid) return std::unexpected(valid.error());

    // The parts compare as numbers, so 1.10.0 is newer than 1.9.0 although it sorts lower as text.
    // An equal or older version gives none, so a correctly signed old manifest does not offer a
    // downgrade.
    if (*published > *installed) return std::optional<model::Release>(std::move(*release));
    return std::nullopt;
}

}  // namespace updater
