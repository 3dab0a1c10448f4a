// The service's terms of service and privacy policy in every UI language, compiled into the program.
#pragma once

#include <string_view>

#include "i18n/i18n.h"
#include "model/records.h"

namespace legal {

// Which document the legal dialog shows; the value is part of the dialog's scroll id.
enum class LegalKind { Terms = 0, Privacy = 1 };

// The dialog's title in the current language: "Terms of Service" or "Privacy Policy".
std::string_view title(LegalKind kind);

// The current language's document of that kind, parsed on first use and kept for the process's
// life, so the reference stays valid and a later request returns the same record.
const model::Document& document(LegalKind kind);

// The parsed documents of one language, the contact address filled in.
const model::Documents& documents(i18n::Language language);

// Parses one language's compiled text and fills in the contact address. The texts are part of the
// program: one that does not parse stops it with "Embedded legal documents must be valid JSON".
model::Documents load_documents(std::string_view text);

// The address the documents give for questions and requests, a build setting.
std::string_view contact_address();

}  // namespace legal
