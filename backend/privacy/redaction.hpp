#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrova::privacy {

// One contact detail kept on this computer and the placeholder the model sees
// instead ("[[NAME]]", "[[EMAIL_1]]", "[[PHONE_1]]", "[[ADDRESS_1]]", "[[URL_1]]").
struct Replacement {
    std::string placeholder;
    std::string original;
    // What the detail is, for warnings: "name", "e-mail address", …
    std::string kind;
};

// A placeholder back in place of its detail, and what went wrong on the way.
struct Restored {
    std::string text;
    std::vector<std::string> warnings;
};

// The mapping between a person's contact details and stable placeholders,
// built once from the user data and used for every request of a generation,
// repairs included.
class Redaction {
public:
    // Finds the details in the texts: the person's name (a "Name:" line or the
    // first line that reads as a name), e-mail addresses, phone numbers
    // (libphonenumber: international forms anywhere, national forms of the
    // given regions, e.g. "FR"), postal addresses (a street line, with its
    // postcode and town) and web addresses. The same detail found twice gets
    // one placeholder.
    static Redaction detect(const std::vector<std::string_view>& texts, const std::vector<std::string>& regions);

    const std::vector<Replacement>& replacements() const { return m_replacements; }
    bool empty() const { return m_replacements.empty(); }

    // Every detail, as written or as LaTeX escapes it (and the name in capitals
    // too), replaced by its placeholder.
    std::string redact(std::string_view text) const;

    // Each placeholder (also as a model may escape it: "[[EMAIL\_1]]") replaced
    // by its detail, LaTeX-escaped. A placeholder the reply lacks, or a
    // "[[…]]" that is none of them, becomes a warning.
    Restored restore(std::string_view reply) const;

    // The sentence added to every prompt that carries placeholders.
    static std::string_view promptRule();

private:
    std::vector<Replacement> m_replacements;
};

// The text with LaTeX's special characters escaped (\&, \%, \$, \#, \_, \{, \},
// \textasciitilde{}, \textasciicircum{}, \textbackslash{}).
std::string latexEscape(std::string_view text);

// The region of a locale name such as "fr_FR.UTF-8" ("FR"); empty when it names none.
std::string regionOfLocale(std::string_view locale);

} // namespace kestrova::privacy
