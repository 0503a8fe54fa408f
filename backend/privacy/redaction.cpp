/*
 * Finds a person's contact details in the texts of a CV and swaps them for placeholders and back.
 * detect runs the finders in a fixed order: name, e-mail addresses, web addresses, postal
 * addresses, then phone numbers. It gives each distinct detail one placeholder, [[NAME]] or a kind
 * with a running number such as [[EMAIL_2]]. redact replaces every written form of each detail
 * with its placeholder, and restore swaps a reply's placeholders back for LaTeX-escaped details,
 * listing those that were altered or left out. promptRule is the instruction that goes with
 * redacted prompts.
 */
#include "privacy/redaction.hpp"

#include "core/text.hpp"

#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <array>
#include <regex>
#include <set>

namespace kestrova::privacy {

namespace {

using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberMatch;
using i18n::phonenumbers::PhoneNumberMatcher;
using i18n::phonenumbers::PhoneNumberUtil;

// At most this many lines at the top of the first text are tried as a bare name; blank lines and
// lines ending in a colon are not counted.
constexpr std::size_t maxNameLines = 6;

// Words that join the parts of a name and are written in lower case.
constexpr std::array nameParticles = { "de", "du", "des", "d'", "la", "le", "van", "von", "der", "den", "da", "di", "del",
    "della", "dos", "das", "do", "y", "e", "zu", "ten", "ter", "bin", "ibn", "al", "el", "mc" };

// Words that open a heading line rather than a name.
constexpr std::array headingWords = { "cv", "curriculum", "vitae", "resume", "résumé", "profile", "profil", "identity",
    "identité", "contact", "summary", "experience", "education", "skills" };

// Splits on newlines only and keeps empty lines: "a", newline, newline, "b", newline gives "a",
// "", "b", "". Empty text gives one empty line.
std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

// Only A to Z change; every other byte, including those of accented letters, is kept.
std::string lowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// Capitals of ASCII and of the Latin-1 letters (à → À …), the ones names use most.
std::string upperLatin(std::string_view text)
{
    std::string upper(text);
    // A lowercase letter of that range is two bytes, 0xC3 and then a byte 0x20 above its
    // capital's. One value inside the range is left alone, and the index skips the second byte
    // either way.
    for (std::size_t i = 0; i < upper.size(); ++i) {
        const auto byte = static_cast<unsigned char>(upper[i]);
        if (byte >= 'a' && byte <= 'z') {
            upper[i] = static_cast<char>(byte - 'a' + 'A');
        } else if (byte == 0xC3 && i + 1 < upper.size()) {
            const auto next = static_cast<unsigned char>(upper[i + 1]);
            if (next >= 0xA0 && next <= 0xBE && next != 0xB7)
                upper[i + 1] = static_cast<char>(next - 0x20);
            ++i;
        }
    }
    return upper;
}

bool startsWithCapital(std::string_view word)
{
    if (word.empty())
        return false;
    const auto byte = static_cast<unsigned char>(word.front());
    if (byte >= 'A' && byte <= 'Z')
        return true;
    // A Latin-1 capital (À…Þ) or any letter of another script.
    if (byte == 0xC3 && word.size() > 1)
        return static_cast<unsigned char>(word[1]) >= 0x80 && static_cast<unsigned char>(word[1]) <= 0x9E;
    // Lead bytes from 0xC4 up are all taken as capitals; lead bytes 0x80 to 0xC2 are not.
    return byte >= 0xC4;
}

// Only letters (any non-ASCII byte counts as one), hyphens, apostrophes and full stops are
// allowed. So "Jean-Luc", "O'Neil" and "J." pass, and anything with a digit fails.
bool isNameWord(std::string_view word)
{
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        const bool letter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte >= 0x80;
        if (!letter && c != '-' && c != '\'' && c != '.')
            return false;
    }
    return !word.empty();
}

// A person's name: two to six words, at least two of them capitalised, the
// others particles ("de", "van", …), no digits and no heading word.
bool readsAsName(std::string_view candidate)
{
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (start < candidate.size()) {
        const std::size_t end = std::min(candidate.find(' ', start), candidate.size());
        // Runs of spaces give no empty words.
        if (end > start)
            words.push_back(candidate.substr(start, end - start));
        start = end + 1;
    }
    if (words.size() < 2 || words.size() > 6)
        return false;
    int capitalised = 0;
    for (const auto word : words) {
        const std::string lower = lowerAscii(word);
        if (std::find(headingWords.begin(), headingWords.end(), lower) != headingWords.end())
            return false;
        if (!isNameWord(word))
            return false;
        if (startsWithCapital(word))
            ++capitalised;
        else if (std::find(nameParticles.begin(), nameParticles.end(), lower) == nameParticles.end())
            return false;
    }
    // "Jane van Doe" has two capitals and one particle, so it passes. "Jane doe" fails at "doe",
    // and "Curriculum Vitae" fails at its heading word.
    return capitalised >= 2;
}

// The part of a line before its first separator: "Jane Doe, born 1990" → "Jane Doe".
std::string_view leadingPart(std::string_view line)
{
    std::size_t end = line.size();
    // find gives npos for a missing separator, which min ignores, so the earliest separator found
    // wins.
    for (const std::string_view separator : { ",", "|", " - ", " – ", " — ", "(", "\t", ";" })
        end = std::min(end, line.find(separator));
    return trimWhiteSpace(line.substr(0, end));
}

std::string findName(const std::vector<std::string_view>& texts)
{
    // A label such as "Name:" or "Nom complet :", with an ASCII or full-width colon, followed by
    // the value; case is ignored.
    static const std::regex label(R"(^\s*(?:full\s+name|name|nom(?:\s+complet)?|nombre(?:\s+completo)?|nome|vor-?\s*und\s+nachname)\s*[:：]\s*(.+)$)",
        std::regex::icase);
    // Labelled lines are searched in every text before any guess is made, so a label anywhere
    // beats a name at the top.
    for (const auto text : texts) {
        for (const auto line : lines(text)) {
            std::match_results<std::string_view::const_iterator> match;
            if (std::regex_match(line.begin(), line.end(), match, label)) {
                // The value is cut at its first separator and must still read as a name; otherwise
                // the search goes on.
                const auto value = leadingPart(std::string_view(&*match[1].first, match[1].length()));
                if (readsAsName(value))
                    return std::string(value);
            }
        }
    }
    if (texts.empty())
        return {};
    std::size_t seen = 0;
    // Without a label, only the first text is guessed from.
    for (const auto raw : lines(texts.front())) {
        const auto line = trimWhiteSpace(raw);
        if (line.empty() || line.back() == ':')
            continue;
        if (++seen > maxNameLines)
            break;
        const auto candidate = leadingPart(line);
        if (readsAsName(candidate))
            return std::string(candidate);
    }
    return {};
}

void collectMatches(const std::regex& pattern, std::string_view text, std::vector<std::string>& found)
{
    for (std::regex_iterator<std::string_view::const_iterator> it(text.begin(), text.end(), pattern), end; it != end; ++it) {
        std::string value = it->str();
        while (!value.empty() && std::string_view(".,;:!?)]}'\"").find(value.back()) != std::string_view::npos)
            value.pop_back();
        if (!value.empty())
            found.push_back(std::move(value));
    }
}

std::vector<std::string> findEmails(std::string_view text)
{
    // A local part, "@", dot-separated labels, and a final label of at least two letters.
    static const std::regex pattern(R"([A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,})");
    std::vector<std::string> found;
    collectMatches(pattern, text, found);
    return found;
}

std::vector<std::string> findUrls(std::string_view text)
{
    static const std::regex pattern(
        R"((?:https?://|www\.)[^\s<>"'{}\[\]]+|\b(?:[a-z0-9-]+\.)*(?:linkedin\.com|github\.com|gitlab\.com|twitter\.com|x\.com|behance\.net|dribbble\.com|medium\.com)/[^\s<>"'{}\[\],;]+)",
        std::regex::icase);
    std::vector<std::string> found;
    collectMatches(pattern, text, found);
    return found;
}

std::vector<std::string> findAddresses(std::string_view text)
{
    // A number and a street word (French, English, Spanish, Italian,
    // Portuguese order), or a Germanic street name and its number; then,
    // after a comma, a postcode and its town.
    static const std::string streetWords
        = "rue|avenue|av\\.|boulevard|bd|chemin|all[ée]e|impasse|quai|place|route|cours|street|st\\.|road|rd\\.|lane|drive|"
          "way|court|crescent|calle|avenida|paseo|plaza|via|viale|piazza|corso|rua|travessa";
    // ", 75011 Paris" / ", 10115 Berlin" / ", 123 45 Stockholm", or ", London NW1 6XE".
    static const std::string postcodeTown = "\\s*(?:\\d{4,5}|\\d{3}\\s?\\d{2}|[A-Z]{1,2}\\d[A-Z\\d]?\\s?\\d[A-Z]{2})\\s+[^\\n,;]+";
    static const std::string townPostcode = "\\s*[A-Z][^\\n,;\\d]*\\s+[A-Z]{1,2}\\d[A-Z\\d]?\\s?\\d[A-Z]{2}\\b";
    static const std::string town = "(?:,?(?:" + postcodeTown + "|" + townPostcode + "))?";
    // The first form reads "12 rue de la Paix, 75002 Paris" as the number, up to three words taken
    // lazily, the street word, the rest up to a comma, and then the optional postcode and town.
    // The second form reads "Hauptstraße 5, 10115 Berlin" as a first word ending in a Germanic
    // street suffix, then the number. Both forms ignore case.
    static const std::regex pattern("\\b\\d{1,5}\\s?(?:bis|ter|[a-zA-Z])?,?\\s+(?:[^\\s,;\\d]+\\s+){0,3}?(?:" + streetWords + ")\\b[^\\n,;]*" + town
            + "|\\b[^\\s,;\\d]+(?:stra(?:ss|ß)e|str\\.|weg|gasse|platz|allee|laan|straat|gracht|vej|gatan)\\s+\\d{1,5}[a-z]?\\b" + town,
        std::regex::icase);
    std::vector<std::string> found;
    collectMatches(pattern, text, found);
    return found;
}

std::vector<std::string> findPhones(std::string_view text, const std::vector<std::string>& regions)
{
    const PhoneNumberUtil& util = *PhoneNumberUtil::GetInstance();
    std::vector<std::string> found;
    // PhoneNumberMatcher reads a std::string, so the text is copied once and used for every
    // region.
    const std::string whole(text);
    // "ZZ" (unknown region) finds the international forms; each region its national ones.
    std::vector<std::string> tried = { "ZZ" };
    // Empty and repeated regions are dropped, so no region is searched twice.
    for (const auto& region : regions) {
        if (!region.empty() && std::find(tried.begin(), tried.end(), region) == tried.end())
            tried.push_back(region);
    }
    // The loop is indexed rather than range-based because tried grows while it is walked, which
    // would invalidate iterators. A region added here is searched in a later round.
    for (std::size_t index = 0; index < tried.size(); ++index) {
        // Only valid numbers are kept, and the matcher gives up after 1000 tries.
        PhoneNumberMatcher matcher(util, whole, tried[index], PhoneNumberMatcher::VALID, 1000);
        PhoneNumberMatch match;
        while (matcher.HasNext()) {
            matcher.Next(&match);
            // A number found under several regions is listed each time; detect drops the repeats.
            found.push_back(std::string(trimWhiteSpace(match.raw_string())));
            // A number written internationally tells which country the
            // national forms of the same text belong to.
            std::string region;
            util.GetRegionCodeForNumber(match.number(), &region);
            if (!region.empty() && region != "ZZ" && std::find(tried.begin(), tried.end(), region) == tried.end())
                tried.push_back(region);
        }
    }
    return found;
}

} // namespace

// Escapes LaTeX's special characters: "a_b & c" becomes "a\_b \& c", and a backslash becomes
// \textbackslash{}.
std::string latexEscape(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&': case '%': case '$': case '#': case '_': case '{': case '}':
            escaped += '\\';
            escaped += c;
            break;
        case '~':
            escaped += "\\textasciitilde{}";
            break;
        case '^':
            escaped += "\\textasciicircum{}";
            break;
        case '\\':
            escaped += "\\textbackslash{}";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// "fr_FR.UTF-8" gives "FR". "en", "en_U" and "en_us" give empty text, as does any region written
// in lower case.
std::string regionOfLocale(std::string_view locale)
{
    const auto underscore = locale.find('_');
    if (underscore == std::string_view::npos || underscore + 3 > locale.size())
        return {};
    const std::string_view region = locale.substr(underscore + 1, 2);
    if (!std::all_of(region.begin(), region.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        return {};
    return std::string(region);
}

Redaction Redaction::detect(const std::vector<std::string_view>& texts, const std::vector<std::string>& regions)
{
    Redaction redaction;
    std::set<std::string> known;
    // Each distinct original gets one placeholder. A repeat, even one found by another finder, is
    // skipped, so the earlier finder's kind wins; empty text is skipped too.
    const auto add = [&](std::string original, std::string_view kind, std::string_view prefix, int& counter) {
        if (original.empty() || !known.insert(original).second)
            return;
        // Numbers count per kind: the second new e-mail address becomes [[EMAIL_2]], whatever came
        // before it.
        std::string placeholder = prefix == "NAME" ? "[[NAME]]" : "[[" + std::string(prefix) + "_" + std::to_string(++counter) + "]]";
        redaction.m_replacements.push_back({ std::move(placeholder), std::move(original), std::string(kind) });
    };

    int none = 0;
    // The name's placeholder carries no number, so its counter stays at zero.
    add(findName(texts), "name", "NAME", none);
    int emails = 0, phones = 0, addresses = 0, urls = 0;
    // Kinds are gathered in this order across all texts. The order decides which kind a shared
    // string takes and the order of the replacements.
    for (const auto text : texts) {
        for (auto& email : findEmails(text))
            add(std::move(email), "e-mail address", "EMAIL", emails);
    }
    for (const auto text : texts) {
        for (auto& url : findUrls(text))
            add(std::move(url), "web address", "URL", urls);
    }
    for (const auto text : texts) {
        for (auto& address : findAddresses(text))
            add(std::move(address), "postal address", "ADDRESS", addresses);
    }
    for (const auto text : texts) {
        for (auto& phone : findPhones(text, regions))
            add(std::move(phone), "phone number", "PHONE", phones);
    }
    return redaction;
}

std::string Redaction::redact(std::string_view text) const
{
    // Every written form of every detail, longest first, so that a detail
    // inside a longer one (a name inside an address) does not break it up.
    std::vector<std::pair<std::string, const std::string*>> forms;
    // Every detail is looked for as written and LaTeX-escaped; the name is also looked for in
    // capitals, as a heading may print it.
    for (const auto& replacement : m_replacements) {
        forms.emplace_back(replacement.original, &replacement.placeholder);
        forms.emplace_back(latexEscape(replacement.original), &replacement.placeholder);
        if (replacement.kind == "name")
            forms.emplace_back(upperLatin(replacement.original), &replacement.placeholder);
    }
    // Stable, so forms of equal length keep the order of detection.
    std::stable_sort(forms.begin(), forms.end(), [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    std::string result(text);
    // When the escaped form equals the original, its second pass finds nothing left to replace.
    for (const auto& [form, placeholder] : forms)
        result = replaceAll(result, form, *placeholder);
    return result;
}

Restored Redaction::restore(std::string_view reply) const
{
    Restored restored;
    std::set<std::string> seen;
    std::size_t position = 0;
    // One pass from left to right, copying the text between bracket pairs; position marks where
    // copying resumes.
    while (position < reply.size()) {
        const std::size_t open = reply.find("[[", position);
        if (open == std::string_view::npos) {
            restored.text += reply.substr(position);
            break;
        }
        restored.text += reply.substr(position, open - position);
        const std::size_t close = reply.find("]]", open + 2);
        const std::string_view inside = close == std::string_view::npos ? std::string_view() : reply.substr(open + 2, close - open - 2);
        // Up to 40 capitals, digits, underscores, backslashes and spaces: what a placeholder looks
        // like after a model has escaped or spaced it.
        const bool tokenLike = close != std::string_view::npos && !inside.empty() && inside.size() <= 40
            && std::all_of(inside.begin(), inside.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '\\' || c == ' '; });
        // Not a placeholder: the two brackets are copied and the search resumes right after them,
        // so "[[see above" with no closing pair is copied as it is.
        if (!tokenLike) {
            restored.text += "[[";
            position = open + 2;
            continue;
        }
        std::string name;
        // Backslashes and spaces are dropped, so "[[EMAIL\_1]]" becomes [[EMAIL_1]] and "[[ NAME
        // ]]" becomes [[NAME]].
        for (const char c : inside) {
            if (c != '\\' && c != ' ')
                name += c;
        }
        const std::string placeholder = "[[" + name + "]]";
        const auto known = std::find_if(m_replacements.begin(), m_replacements.end(),
            [&](const Replacement& replacement) { return replacement.placeholder == placeholder; });
        if (known != m_replacements.end()) {
            // The detail goes back LaTeX-escaped, because it lands in LaTeX.
            restored.text += latexEscape(known->original);
            seen.insert(placeholder);
        } else {
            // An unknown token is kept exactly as the model wrote it.
            restored.text += reply.substr(open, close + 2 - open);
            restored.warnings.push_back("The model altered a placeholder: " + std::string(reply.substr(open, close + 2 - open))
                + " is none of the details kept on this computer");
        }
        position = close + 2;
    }
    // Each placeholder never found in the reply is reported, whether the model dropped it or
    // changed it past recognition.
    for (const auto& replacement : m_replacements) {
        if (!seen.contains(replacement.placeholder))
            restored.warnings.push_back("The model left out the " + replacement.kind + " " + replacement.placeholder + " (" + replacement.original
                + "): check the CV");
    }
    return restored;
}

std::string_view Redaction::promptRule()
{
    return "PRIVACY PLACEHOLDERS: Some details of the user data are replaced by placeholders in double square brackets, "
           "such as [[NAME]], [[EMAIL_1]], [[PHONE_1]], [[ADDRESS_1]] and [[URL_1]]. Copy each placeholder into the LaTeX "
           "exactly as written, where the detail belongs: do not escape, translate, split or change it.";
}

} // namespace kestrova::privacy
