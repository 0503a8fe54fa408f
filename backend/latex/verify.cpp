/*
 * Checks the text of a generated CV against the user's data and the template it was made from, and
 * gives warnings people can read. asciiSpacing turns special spaces and dashes into ASCII and caps
 * word and line lengths. factsOf then pulls e-mails, links, phone numbers and figures out of that
 * text. nameOf and employersOf read the name and employers from the data, and sampleTextsOf
 * gathers the template's sample phrases. verifyGeneratedText compares these through comparisonKey,
 * digit strings or linkKey in both directions: facts missing from the PDF, template samples left
 * in, and items in the PDF that the given text does not hold.
 */
#include "latex/verify.hpp"

#include "core/text.hpp"
#include "extract/extract.hpp"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <regex>
#include <set>

namespace kestrova::latex {

namespace {

// At most this many items are named in one warning.
constexpr std::size_t maxListed = 8;
// Words and lines longer than these are cut before any pattern is matched.
constexpr std::size_t maxWordBytes = 256;
// The data a CV is made of fits many times in this; beyond it, text is not examined.
constexpr std::size_t maxExaminedBytes = 64 * 1024;
constexpr std::size_t maxLineBytes = 2000;
// A phone number is compared by its last digits: "+33 6 12 34 56 78" and
// "06 12 34 56 78" are the same number.
constexpr std::size_t phoneDigitsCompared = 9;

// Space-like characters a PDF or a French text holds, and dashes, as ASCII.
std::string asciiSpacing(std::string_view text)
{
    // Text past maxExaminedBytes is dropped here, so it takes part in no check at all.
    if (text.size() > maxExaminedBytes)
        text = text.substr(0, maxExaminedBytes);
    // The no-break space goes first so that the word and line counts below treat it as a
    // separator.
    std::string result = replaceAll(text, "\u00A0", " ");
    // Narrow no-break, thin, figure, en and em spaces, in that order.
    for (const auto* space : { "\u202F", "\u2009", "\u2007", "\u2002", "\u2003" })
        result = replaceAll(result, space, " ");
    // En dash, em dash and minus get spaces around them so the two sides become separate words:
    // "2019–2021" becomes "2019 - 2021".
    for (const auto* dash : { "\u2013", "\u2014", "\u2212" })
        result = replaceAll(result, dash, " - ");
    // std::regex goes one level deeper for each character a repetition takes:
    // words and lines are cut to lengths no fact has, so that a huge line in
    // the data cannot exhaust the stack.
    std::string bounded;
    bounded.reserve(result.size());
    std::size_t word = 0;
    std::size_t line = 0;
    // Bytes are counted, not characters, so each byte of a UTF-8 letter adds one to both counters.
    for (const char c : result) {
        if (c == '\n') {
            line = word = 0;
        } else if (c == ' ' || c == '\t') {
            // A space or tab ends a word but still makes the line longer.
            word = 0;
            ++line;
        } else {
            // The 257th byte of an unbroken run gets a space before it and starts a new word at 1,
            // so a 600-byte token becomes pieces of 256, 256 and 88 bytes.
            if (++word > maxWordBytes) {
                bounded += ' ';
                word = 1;
            }
            ++line;
        }
        // The check runs after the counters move, so a newline goes in before the byte that would
        // make 2001 and that byte counts as 1.
        if (line > maxLineBytes) {
            bounded += '\n';
            line = 1;
        }
        bounded += c;
    }
    return bounded;
}

// Only bytes below 0x80 are lowered; higher bytes pass unchanged, so UTF-8 sequences stay whole.
std::string lowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c); });
    return text;
}

// Keeps the ASCII digits in order: "+33 (0)6-12" gives "330612".
std::string digitsOf(std::string_view text)
{
    std::string digits;
    for (const char c : text)
        if (c >= '0' && c <= '9')
            digits += c;
    return digits;
}

// Keeps at most count trailing digits: "33612345678" with 9 gives "612345678", and a shorter
// string is returned whole.
std::string lastDigits(const std::string& digits, std::size_t count)
{
    return digits.size() <= count ? digits : digits.substr(digits.size() - count);
}

// Shows at most maxListed items joined by commas and counts the rest: 10 items give the first 8
// and " and 2 more"; an empty list gives an empty string.
std::string joinedList(const std::vector<std::string>& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size() && i < maxListed; ++i)
        text += (i ? ", " : "") + items[i];
    if (items.size() > maxListed)
        text += " and " + std::to_string(items.size() - maxListed) + " more";
    return text;
}

// An empty needle never matches. A fact whose key folds to nothing is therefore counted as not
// found in every check.
bool contains(const std::string& haystack, const std::string& needle)
{
    return !needle.empty() && haystack.find(needle) != std::string::npos;
}

// The facts of one text: what the CV must show, and what a model could invent.
struct Facts {
    // As matched in the spaced text, before any folding.
    std::vector<std::string> emails;
    // As matched, with trailing dots and slashes removed.
    std::vector<std::string> links;
    // Trimmed of white space at both ends. Only candidates that pass looksLikePhone are here.
    std::vector<std::string> phones;
    // Each figure as written, and its digits.
    std::vector<std::pair<std::string, std::string>> figures;
};

// Takes every match of `pattern` out of `text` (replaced by a space) and gives them.
std::vector<std::string> takeAll(std::string& text, const std::regex& pattern)
{
    // Copies the text between matches into rest and puts one space where each match was, so the
    // words on either side do not run together. The iterator moves on past each match, so matches
    // never overlap.
    std::vector<std::string> found;
    std::string rest;
    auto last = text.cbegin();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
        found.push_back(it->str());
        rest.append(last, text.cbegin() + it->position());
        rest += ' ';
        last = text.cbegin() + it->position() + it->length();
    }
    rest.append(last, text.cend());
    text = std::move(rest);
    return found;
}

// A run of digits and separators is a phone number when it holds 8 to 15
// digits and no group that reads as a year (a date range is not a number).
bool looksLikePhone(const std::string& candidate)
{
    // Digits are counted with the separators ignored: "+33 6 12 34 56 78" holds 11.
    const auto digits = digitsOf(candidate);
    if (digits.size() < 8 || digits.size() > 15)
        return false;
    // A group of four digits from 1900 to 2099 rejects the candidate: "2018 - 2021" holds 8 digits
    // but fails at its first group. The string comparison is enough because all such groups have
    // length 4.
    static const std::regex group(R"(\d+)");
    for (auto it = std::sregex_iterator(candidate.begin(), candidate.end(), group); it != std::sregex_iterator(); ++it) {
        const auto value = it->str();
        if (value.size() == 4 && value >= "1900" && value <= "2099")
            return false;
    }
    return true;
}

std::string linkKey(std::string link)
{
    link = lowerAscii(std::move(link));
    for (const auto* prefix : { "https://", "http://" })
        if (link.starts_with(prefix))
            link.erase(0, std::string_view(prefix).size());
    if (link.starts_with("www."))
        link.erase(0, 4);
    return comparisonKey(link);
}

// The domain must end in a dot and at least two letters, so "ada@host" on its own is not taken.
const std::regex email(R"([A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.[A-Za-z]{2,})");
const std::regex link(
    R"((?:https?://|www\.)[^\s,;()<>"]+|\b[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)*\.(?:com|org|net|io|dev|fr|de|eu|me|app|design|co|uk|ch|be|es|it)/[^\s,;()<>"]*)");

// The text without its e-mail addresses and links: a name must not be found
// inside "ada@lovelace.dev".
std::string withoutAddresses(std::string_view source)
{
    // E-mails are taken first, then links, each replaced by a space so the text around them stays
    // apart.
    auto text = asciiSpacing(source);
    takeAll(text, email);
    takeAll(text, link);
    return text;
}

Facts factsOf(std::string_view source)
{
    // Dates as day/month/year or month/year keep only their year: the model
    // may write the month in words.
    static const std::regex date(R"(\b(?:\d{1,2}[/.])?\d{1,2}[/.](\d{4})\b)");
    // A candidate is an optional "+" or "(", a digit, at least six digits or separators, and a
    // closing digit, so it has at least eight characters.
    static const std::regex phone(R"(\+?\(?\d[\d ().\-/]{6,}\d)");
    // The first form reads grouped numbers such as "12 500" or "1,000,000"; the second reads
    // digits with an optional decimal part such as "3.5". The lookahead splits "12 5000" into "12"
    // and "5000" instead of reading "12 500" with a stray digit.
    static const std::regex number(R"(\d{1,3}(?:[ ,.']\d{3})+(?!\d)|\d+(?:[.,]\d+)?)");

    Facts facts;
    // Addresses and links come out before dates, phones and figures, so their digits are never
    // read as figures.
    auto text = asciiSpacing(source);
    for (auto& found : takeAll(text, email))
        addOnce(facts.emails, std::move(found));
    for (auto found : takeAll(text, link)) {
        // Trailing dots and slashes are removed, so "ada.dev/cv." at the end of a sentence and
        // "ada.dev/cv/" are stored as "ada.dev/cv".
        while (!found.empty() && (found.back() == '.' || found.back() == '/'))
            found.pop_back();
        addOnce(facts.links, std::move(found));
    }
    // "03/2021" and "15.03.2021" both become "2021", so only the year can become a figure.
    text = std::regex_replace(text, date, "$1");

    // This is the same cut as takeAll, except that a candidate failing looksLikePhone stays in
    // rest because last does not move, so its digits can still be read as figures.
    std::string rest;
    auto last = text.cbegin();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), phone); it != std::sregex_iterator(); ++it) {
        auto candidate = std::string(trimWhiteSpace(it->str()));
        if (!looksLikePhone(candidate))
            continue;
        addOnce(facts.phones, candidate);
        rest.append(last, text.cbegin() + it->position());
        rest += ' ';
        last = text.cbegin() + it->position() + it->length();
    }
    rest.append(last, text.cend());

    // Figures are read from rest, which no longer holds the accepted phone numbers.
    for (auto it = std::sregex_iterator(rest.begin(), rest.end(), number); it != std::sregex_iterator(); ++it) {
        const auto written = it->str();
        const auto digits = digitsOf(written);
        // Single digits are often written as words; "03" is a month.
        if (digits.size() < 2 || (digits.size() == 2 && digits[0] == '0'))
            continue;
        // Each digit string is kept once with its first spelling, so "12 500" and "12,500" both
        // give "12500" and only the first is stored.
        if (std::none_of(facts.figures.begin(), facts.figures.end(), [&digits](const auto& f) { return f.second == digits; }))
            facts.figures.emplace_back(written, digits);
    }
    return facts;
}

// Splits on runs of white space; leading, trailing or repeated spaces never make an empty word.
std::vector<std::string> wordsOf(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        const auto start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        if (i > start)
            words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

// Any lead byte of 0x80 or above passes, so a word that starts with a non-ASCII UTF-8 letter is
// accepted whatever its case.
bool startsCapitalised(std::string_view word)
{
    return !word.empty() && ((word[0] >= 'A' && word[0] <= 'Z') || static_cast<unsigned char>(word[0]) >= 0x80);
}

// The person's name: a "Name:" line, else the first line of the data that is
// not a heading, up to its first comma, when it reads as two to five
// capitalised words.
std::string nameOf(std::string_view userData)
{
    // A label at the start of a line, such as "Name:" or "Nom:", takes the rest of that line; the
    // first such line in the data wins.
    static const std::regex labelled(R"((?:^|\n)[ \t]*(?:[Nn]ame|[Ff]ull [Nn]ame|[Nn]om|[Nn]om complet|NAME|NOM)[ \t]*:[ \t]*([^\n]+))");
    const auto data = asciiSpacing(userData);
    std::smatch match;
    std::string candidate;
    if (std::regex_search(data, match, labelled)) {
        candidate = match[1].str();
    } else {
        // Without a label, the first non-empty line that does not end in ":" is taken, so a
        // heading such as "Contact:" is skipped.
        std::size_t start = 0;
        while (start < data.size()) {
            auto end = data.find('\n', start);
            if (end == std::string::npos)
                end = data.size();
            const auto line = trimWhiteSpace(std::string_view(data).substr(start, end - start));
            start = end + 1;
            if (line.empty() || line.ends_with(':'))
                continue;
            candidate = std::string(line);
            break;
        }
    }
    // Cuts at the first comma, bar, semicolon or opening parenthesis, then at a spaced dash: "Ada
    // Lovelace - Engineer, London" becomes "Ada Lovelace".
    const auto cut = candidate.find_first_of(",|;(");
    if (cut != std::string::npos)
        candidate.erase(cut);
    for (const auto* separator : { " - ", " \u2013 ", " \u2014 " })
        if (const auto at = candidate.find(separator); at != std::string::npos)
            candidate.erase(at);
    candidate = std::string(trimWhiteSpace(candidate));
    const auto words = wordsOf(candidate);
    // Fewer than two or more than five words, or more than 60 bytes, gives no name, and the caller
    // then skips the name check.
    if (words.size() < 2 || words.size() > 5 || candidate.size() > 60)
        return {};
    // Every word must start with a capital and hold no digit, "@" or "/", so a lowercase phrase or
    // an address line is rejected.
    for (const auto& word : words)
        if (!startsCapitalised(word) || word.find_first_of("0123456789@/") != std::string::npos)
            return {};
    return candidate;
}

// Employers: the capitalised words after " at ", " chez " or " @ ", and the
// rest of "Company:" / "Employer:" lines.
std::vector<std::string> employersOf(std::string_view userData)
{
    // Lowercase words allowed inside an employer's name, as "of" in "Bank of England". Connectors
    // at the end are removed later.
    static const std::set<std::string> connectors { "of", "de", "du", "des", "and", "et", "&", "la", "le", "the", "for" };
    std::vector<std::string> employers;
    const auto text = asciiSpacing(userData);
    // Each search starts one byte past the last hit, so every occurrence of the marker is
    // examined.
    for (const std::string marker : { " at ", " chez ", " @ " }) {
        for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at + 1)) {
            const auto lineEnd = text.find('\n', at + marker.size());
            const auto words = wordsOf(std::string_view(text).substr(at + marker.size(),
                (lineEnd == std::string::npos ? text.size() : lineEnd) - at - marker.size()));
            std::vector<std::string> taken;
            for (auto word : words) {
                bool last = false;
                // Trailing punctuation is stripped and makes that word the last one: "at Acme
                // Corp, then" gives "Acme Corp".
                while (!word.empty() && std::string_view(",;:.)").find(word.back()) != std::string_view::npos) {
                    word.pop_back();
                    last = true;
                }
                // The first word that is neither capitalised nor a connector ends the name: "at
                // Acme for two years" takes "Acme for", and the trailing "for" is then dropped.
                if (word.empty() || !(startsCapitalised(word) || connectors.contains(word)))
                    break;
                taken.push_back(word);
                if (last)
                    break;
            }
            while (!taken.empty() && connectors.contains(taken.back()))
                taken.pop_back();
            if (taken.empty())
                continue;
            std::string employer;
            for (const auto& word : taken)
                employer += (employer.empty() ? "" : " ") + word;
            // Names whose key holds fewer than two letters or digits are dropped, so " @ X" gives
            // nothing.
            if (comparisonKey(employer).size() >= 2)
                addOnce(employers, employer);
        }
    }
    // Case is ignored, so "COMPANY:" counts too. The whole rest of the line is taken, without the
    // word filter used above.
    static const std::regex labelled(
        R"((?:^|\n)[ \t]*(?:Company|Employer|Entreprise|Employeur|Organi[sz]ation|Soci[eé]t[eé])[ \t]*:[ \t]*([^\n]+))",
        std::regex::icase);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), labelled); it != std::sregex_iterator(); ++it)
        addOnce(employers, std::string(trimWhiteSpace((*it)[1].str())));
    return employers;
}

// The body of the template (between \begin{document} and \end{document})
// without comments.
std::string templateBody(std::string_view templateText)
{
    // The body runs from the first \begin{document}, included, to the last \end{document},
    // excluded. Without \begin{document} there is no body, and so no sample texts.
    const auto begin = templateText.find("\\begin{document}");
    const auto end = templateText.rfind("\\end{document}");
    if (begin == std::string_view::npos)
        return {};
    const auto body = templateText.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
    std::string result;
    bool inComment = false;
    // A "%" starts a comment unless the byte before it is a backslash. The comment runs up to the
    // newline, which is kept.
    for (std::size_t i = 0; i < body.size(); ++i) {
        if (body[i] == '\n')
            inComment = false;
        else if (inComment)
            continue;
        else if (body[i] == '%' && (i == 0 || body[i - 1] != '\\')) {
            inComment = true;
            continue;
        }
        result += body[i];
    }
    return result;
}

// Counts ASCII letters and lead bytes of 0xC0 and above. A two-byte letter such as É is counted
// once, so "Émile" gives 5.
std::size_t letterCount(std::string_view text)
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return std::isalpha(byte) || byte >= 0xC0;
    }));
}

// The template's sample texts that a filled CV must not show: its sample
// person's name, and its phrases of three words or more (sentences, items,
// places with employers). Section headings stay in a filled CV and are left out.
std::vector<std::string> sampleTextsOf(std::string_view templateText)
{
    // Matches any command whose name ends in "name" and takes a brace argument without braces,
    // such as \name{...} or \firstname{...}. Arguments with fewer than four letters are not kept.
    static const std::regex nameCall(R"(\\[A-Za-z]*name\s*\{([^{}]*)\})");
    static const std::regex heading(R"(\\[A-Za-z]*(?:section|heading|Section|Heading)\*?\s*\{[^{}]*\})");
    static const std::regex command(R"(\\[A-Za-z@]+\*?)");
    std::vector<std::string> samples;
    auto body = templateBody(templateText);
    for (auto it = std::sregex_iterator(body.begin(), body.end(), nameCall); it != std::sregex_iterator(); ++it)
        if (letterCount((*it)[1].str()) >= 4)
            addOnce(samples, std::string(trimWhiteSpace((*it)[1].str())));

    // A heading and its argument become a blank line, so heading text never becomes a sample and
    // the text on either side is split there.
    body = std::regex_replace(body, heading, "\n\n");
    // Before commands are removed, a forced line break becomes a break and escaped characters
    // become the characters themselves. "~" and "\," become spaces so words stay apart.
    for (const auto& [from, to] : std::initializer_list<std::pair<const char*, const char*>> {
             { "\\\\", "\n\n" }, { "\\&", "&" }, { "\\%", "%" }, { "\\$", "$" }, { "\\#", "#" }, { "\\_", "_" },
             { "\\,", " " }, { "~", " " } })
        body = replaceAll(body, from, to);
    // Each remaining command becomes a break while its argument stays as text: \textbf{Lead
    // engineer at Acme} leaves "Lead engineer at Acme".
    body = std::regex_replace(body, command, "\n\n");
    std::string piece;
    // A piece is kept when it has at least three words with a letter and 12 letters in all, or an
    // "@" and four letters: "Senior developer at Acme" is kept, "Paris" and "2019" are not.
    const auto flush = [&samples, &piece] {
        const auto text = std::string(trimWhiteSpace(piece));
        piece.clear();
        std::size_t words = 0;
        for (const auto& word : wordsOf(text))
            if (letterCount(word) > 0)
                ++words;
        if ((words >= 3 && letterCount(text) >= 12) || (text.find('@') != std::string::npos && letterCount(text) >= 4))
            addOnce(samples, text);
    };
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        // Each line on its own: a sample sentence left in part is found too.
        if (c == '{' || c == '}' || c == '[' || c == ']' || c == '$' || c == '\n')
            flush();
        else
            piece += c;
    }
    // The last piece has no closing character after it, so it is flushed here.
    flush();
    return samples;
}

// Wraps the text in curly double quotes, so a sample in a list of several reads as one phrase.
std::string quoted(std::string_view text)
{
    return "\u201C" + std::string(text) + "\u201D";
}

} // namespace

// Falls back to lowering the ASCII bytes, with punctuation kept, when ICU's NFKC case-folding
// normaliser cannot be obtained or fails.
std::string comparisonKey(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    const auto* folding = icu::Normalizer2::getNFKCCasefoldInstance(status);
    if (U_FAILURE(status))
        return lowerAscii(std::string(text));
    const auto folded = folding->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))), status);
    if (U_FAILURE(status))
        return lowerAscii(std::string(text));
    // Only code points that u_isalnum accepts are kept. Stepping by U16_LENGTH moves past both
    // halves of a surrogate pair: "Crane-Digital" gives "cranedigital".
    icu::UnicodeString kept;
    for (int32_t i = 0; i < folded.length();) {
        const UChar32 c = folded.char32At(i);
        if (u_isalnum(c))
            kept.append(c);
        i += U16_LENGTH(c);
    }
    std::string key;
    kept.toUTF8String(key);
    return key;
}

std::vector<std::string> verifyGeneratedText(std::string_view pdfText, const VerificationInput& input,
    std::string_view templateText)
{
    std::vector<std::string> warnings;
    // A fact counts as shown when its key is a substring of this key, so its words may be split
    // across lines or hyphenated in the PDF.
    const auto pdfKey = comparisonKey(pdfText);
    // Every digit of the PDF joined into one string; the phone checks search it.
    const auto pdfDigits = digitsOf(asciiSpacing(pdfText));
    // The goal and instruction are included so that what they mention is not reported as invented.
    // The missing-fact checks use the user data alone (wanted).
    const auto given = input.userData + "\n" + input.goalJob + "\n" + input.instruction;
    const auto givenKey = comparisonKey(given);
    const auto wanted = factsOf(input.userData);
    const auto givenFacts = factsOf(given);
    const auto shown = factsOf(pdfText);

    // What the data holds and the PDF does not.
    if (const auto name = nameOf(input.userData); !name.empty()) {
        // In the order given, or with the family name first.
        const auto words = wordsOf(name);
        // The family-name-first form is the last word's key followed by the keys of the other
        // words in order: "Ada King Lovelace" gives "lovelaceadaking".
        std::string reversed = comparisonKey(words.back());
        for (std::size_t i = 0; i + 1 < words.size(); ++i)
            reversed += comparisonKey(words[i]);
        // The name is searched for in the PDF text with its e-mails and links removed.
        const auto proseKey = comparisonKey(withoutAddresses(pdfText));
        if (!contains(proseKey, comparisonKey(name)) && !contains(proseKey, reversed))
            warnings.push_back("Name not found in the PDF: " + name);
    }
    std::vector<std::string> missing;
    for (const auto& email : wanted.emails)
        if (!contains(pdfKey, comparisonKey(email)))
            missing.push_back(email);
    if (!missing.empty())
        warnings.push_back("E-mail not found in the PDF: " + joinedList(missing));
    missing.clear();
    // The last phoneDigitsCompared digits must appear as one run in pdfDigits; a shorter number
    // must appear whole.
    for (const auto& phone : wanted.phones)
        if (!contains(pdfDigits, lastDigits(digitsOf(phone), phoneDigitsCompared)))
            missing.push_back(phone);
    if (!missing.empty())
        warnings.push_back("Phone number not found in the PDF: " + joinedList(missing));
    missing.clear();
    for (const auto& link : wanted.links)
        if (!contains(pdfKey, linkKey(link)))
            missing.push_back(link);
    if (!missing.empty())
        warnings.push_back("Link not found in the PDF: " + joinedList(missing));
    missing.clear();
    for (const auto& employer : employersOf(input.userData))
        if (!contains(pdfKey, comparisonKey(employer)))
            missing.push_back(employer);
    if (!missing.empty())
        warnings.push_back("Employer not found in the PDF: " + joinedList(missing));
    missing.clear();
    // Figures are compared by digit string only, so "12 500" in the data matches "12,500" or
    // "12500" in the PDF.
    std::set<std::string> shownFigures;
    for (const auto& [written, digits] : shown.figures)
        shownFigures.insert(digits);
    for (const auto& [written, digits] : wanted.figures)
        if (!shownFigures.contains(digits))
            missing.push_back(written);
    if (!missing.empty())
        warnings.push_back("Figures not found in the PDF: " + joinedList(missing));

    // The template's sample person left in.
    std::vector<std::string> leftovers;
    std::string leftoverKeys;
    for (const auto& sample : sampleTextsOf(templateText)) {
        const auto key = comparisonKey(sample);
        // A sample counts as left over only when its key has at least six characters, appears in
        // the PDF and appears nowhere in the given text. A phrase the user's data shares with the
        // template is therefore not reported.
        if (key.size() >= 6 && contains(pdfKey, key) && !contains(givenKey, key)) {
            leftovers.push_back(quoted(sample));
            // Keys are joined by newlines, which no key contains, so later searches cannot match
            // across two samples.
            leftoverKeys += key + "\n";
        }
    }
    if (!leftovers.empty())
        warnings.push_back("Sample text of the template still in the PDF: " + joinedList(leftovers));

    // What the PDF shows and the data does not hold; the leftovers are
    // already named above.
    const auto notGiven = [&](const std::string& key) { return !contains(givenKey, key) && !contains(leftoverKeys, key); };
    std::vector<std::string> invented;
    // An e-mail or link is reported as invented only when its key is neither in the given text nor
    // part of a leftover sample already reported.
    for (const auto& email : shown.emails)
        if (notGiven(comparisonKey(email)))
            invented.push_back(email);
    for (const auto& link : shown.links)
        if (notGiven(linkKey(link)))
            invented.push_back(link);
    if (!invented.empty())
        warnings.push_back("E-mails or links in the PDF that are not in your data: " + joinedList(invented));
    invented.clear();
    // A figure in the PDF is not reported when it appears in the given text as a figure, inside a
    // given phone's digits, or inside a leftover sample's key.
    std::set<std::string> givenFigures;
    for (const auto& [written, digits] : givenFacts.figures)
        givenFigures.insert(digits);
    // Each given phone's digits are followed by a space, so a figure cannot match across two
    // numbers.
    std::string givenPhoneDigits;
    for (const auto& phone : givenFacts.phones)
        givenPhoneDigits += digitsOf(phone) + " ";
    for (const auto& [written, digits] : shown.figures)
        if (!givenFigures.contains(digits) && !contains(givenPhoneDigits, digits) && !contains(leftoverKeys, digits))
            invented.push_back(written);
    for (const auto& phone : shown.phones) {
        // A shown phone is invented when its last nine digits are not in the given text's digits
        // and its full digit string is not in a leftover key.
        const auto digits = lastDigits(digitsOf(phone), phoneDigitsCompared);
        if (!contains(digitsOf(asciiSpacing(given)), digits) && !contains(leftoverKeys, digitsOf(phone)))
            invented.push_back(phone);
    }
    if (!invented.empty())
        warnings.push_back("Figures in the PDF that are not in your data: " + joinedList(invented));
    return warnings;
}

std::vector<std::string> verifyGeneratedPdf(const std::string& pdfPath, const VerificationInput& input,
    std::string_view templateText)
{
    // When extraction fails, that single warning is the whole result and no comparison runs.
    const auto text = extract::ExtractText(pdfPath);
    if (!text)
        return { "The PDF's text could not be read back for checking: " + text.error().text };
    return verifyGeneratedText(*text, input, templateText);
}

std::vector<std::string> verifyGeneratedPdf(const std::string& pdfPath, std::string_view userData,
    std::string_view templateText)
{
    // The goal and instruction are empty, so only the user data counts as given.
    return verifyGeneratedPdf(pdfPath, VerificationInput { std::string(userData), {}, {} }, templateText);
}

} // namespace kestrova::latex
