// The embedded legal documents, each language parsed once on first use.
#include "legal/legal.h"

#include <string>

#include "core/error.h"
#include "embedded/assets.h"

#ifndef ORLO_LEGAL_CONTACT
#error "ORLO_LEGAL_CONTACT must name the contact address of the legal documents"
#endif

namespace legal {

namespace {

constexpr std::string_view invalid_documents = "Embedded legal documents must be valid JSON";
// Where the texts give the contact address; it is filled in after parsing, so an address can hold
// any character without touching the JSON.
constexpr std::string_view contact_marker = "{contact}";

void fill_contact(std::string& text) {
    const std::string_view address = contact_address();
    for (std::size_t at = text.find(contact_marker); at != std::string::npos;
         at = text.find(contact_marker, at + address.size())) {
        text.replace(at, contact_marker.size(), address);
    }
}

void fill_contact(model::Document& document) {
    for (auto& section : document.sections) {
        fill_contact(section.heading);
        fill_contact(section.body);
    }
}

model::Documents parsed(std::string_view path) {
    const auto text = embedded::assets(path);
    if (!text) core::fatal(invalid_documents);
    return load_documents(*text);
}

}  // namespace

std::string_view contact_address() { return ORLO_LEGAL_CONTACT; }

model::Documents load_documents(std::string_view text) {
    auto documents = model::Documents::from_json_text(text);
    if (!documents) core::fatal(invalid_documents);
    fill_contact(documents->terms);
    fill_contact(documents->privacy);
    return std::move(*documents);
}

const model::Documents& documents(i18n::Language language) {
    // One function-local static per language: each is parsed by the first request for it, and
    // concurrent first requests wait for that parse.
    switch (language) {
        case i18n::Language::th: {
            static const model::Documents thai = parsed("legal/th.json");
            return thai;
        }
        case i18n::Language::zh_cn: {
            static const model::Documents simplified = parsed("legal/zh-CN.json");
            return simplified;
        }
        case i18n::Language::ja: {
            static const model::Documents japanese = parsed("legal/ja.json");
            return japanese;
        }
        case i18n::Language::zh_tw: {
            static const model::Documents traditional = parsed("legal/zh-TW.json");
            return traditional;
        }
        case i18n::Language::en:
            break;
    }
    static const model::Documents english = parsed("legal/en.json");
    return english;
}

std::string_view title(LegalKind kind) {
    return i18n::tr(kind == LegalKind::Terms ? "Terms of Service" : "Privacy Policy");
}

const model::Document& document(LegalKind kind) {
    const model::Documents& current = documents(i18n::current_language());
    return kind == LegalKind::Terms ? current.terms : current.privacy;
}

}  // namespace legal
