#include "extract/clean_text.hpp"

#include "core/text.hpp"

#include <hunspell/hunspell.hxx>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kestrova::extract {

namespace {

// The spacing forms of diacritics, as fonts without combining marks draw
// accented letters, and the combining mark each stands for.
struct SpacingMark {
    char32_t spacing;
    char32_t combining;
};
constexpr std::array spacingMarks {
    SpacingMark { 0x02DB, 0x0328 }, // ogonek
    SpacingMark { 0x02C7, 0x030C }, // caron
    SpacingMark { 0x00B4, 0x0301 }, // acute
    SpacingMark { 0x02CA, 0x0301 }, // modifier acute
    SpacingMark { 0x02CB, 0x0300 }, // modifier grave
    SpacingMark { 0x00A8, 0x0308 }, // diaeresis
    SpacingMark { 0x00B8, 0x0327 }, // cedilla
    SpacingMark { 0x02C6, 0x0302 }, // circumflex
    SpacingMark { 0x02DC, 0x0303 }, // small tilde
    SpacingMark { 0x00AF, 0x0304 }, // macron
    SpacingMark { 0x02C9, 0x0304 }, // modifier macron
    SpacingMark { 0x02D8, 0x0306 }, // breve
    SpacingMark { 0x02D9, 0x0307 }, // dot above
    SpacingMark { 0x02DA, 0x030A }, // ring above
    SpacingMark { 0x02DD, 0x030B }, // double acute
};

std::optional<char32_t> combiningFor(char32_t c)
{
    for (const auto& mark : spacingMarks) {
        if (mark.spacing == c)
            return mark.combining;
    }
    return std::nullopt;
}

const icu::Normalizer2* nfc()
{
    static const icu::Normalizer2* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
        return U_SUCCESS(status) ? n : nullptr;
    }();
    return instance;
}

bool isValidUtf8(std::string_view text)
{
    for (std::size_t pos = 0; pos < text.size();) {
        const auto decoded = decodeUtf8At(text, pos);
        if (decoded.length == 0)
            return false;
        pos += decoded.length;
    }
    return true;
}

std::u32string toUtf32(std::string_view text)
{
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto decoded = decodeUtf8At(text, pos);
        out += decoded.codePoint;
        pos += decoded.length;
    }
    return out;
}

std::string toUtf8(std::u32string_view text)
{
    std::string out;
    icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(text.data()), static_cast<int32_t>(text.size())).toUTF8String(out);
    return out;
}

// A spacing diacritic next to a letter becomes the composed letter.
std::u32string composeSpacingMarks(std::u32string text, const icu::Normalizer2& normalizer)
{
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto combining = combiningFor(text[i]);
        if (!combining) {
            out += text[i];
            continue;
        }
        if (i + 1 < text.size() && u_isalpha(static_cast<UChar32>(text[i + 1]))) {
            const UChar32 composed = normalizer.composePair(static_cast<UChar32>(text[i + 1]), static_cast<UChar32>(*combining));
            if (composed >= 0) {
                out += static_cast<char32_t>(composed);
                ++i;
                continue;
            }
        }
        if (!out.empty() && u_isalpha(static_cast<UChar32>(out.back()))) {
            const UChar32 composed = normalizer.composePair(static_cast<UChar32>(out.back()), static_cast<UChar32>(*combining));
            if (composed >= 0) {
                out.back() = static_cast<char32_t>(composed);
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The Hunspell dictionaries of the languages a CV is read in, each loaded on
// first use and kept for the process. Hunspell objects are not safe to share
// between threads, so every use holds the lock.
class Dictionaries {
public:
    static constexpr std::array<const char*, 6> names { "en_US", "fr_FR", "de_DE", "es_ES", "it_IT", "pt_PT" };

    static Dictionaries& instance()
    {
        static Dictionaries dictionaries;
        return dictionaries;
    }

    std::mutex lock;

    // Nothing when the dictionary is not installed.
    Hunspell* speller(std::size_t language)
    {
        auto& slot = m_spellers[language];
        if (!slot.tried) {
            slot.tried = true;
            const std::string base = std::string(dictionaryFolder) + "/" + names[language];
            std::error_code error;
            if (std::filesystem::exists(base + ".aff", error) && std::filesystem::exists(base + ".dic", error))
                slot.speller = std::make_unique<Hunspell>((base + ".aff").c_str(), (base + ".dic").c_str());
        }
        return slot.speller.get();
    }

private:
    static constexpr const char* dictionaryFolder = "/usr/share/hunspell";
    struct Slot {
        bool tried = false;
        std::unique_ptr<Hunspell> speller;
    };
    std::array<Slot, names.size()> m_spellers;
};

// The commonest short words of each language, in the order of
// Dictionaries::names: counting them names the language of most texts without
// loading a dictionary.
const std::array<std::vector<std::string_view>, 6> commonWords { {
    { "the", "and", "of", "to", "in", "with", "for", "on", "at", "is", "as", "by", "from", "my", "years" },
    { "le", "la", "les", "et", "des", "de", "du", "en", "pour", "avec", "dans", "une", "un", "au", "aux", "sur" },
    { "der", "die", "das", "und", "mit", "von", "für", "im", "in", "den", "des", "ein", "eine", "zu", "bei", "auf" },
    { "el", "la", "los", "las", "y", "de", "del", "en", "con", "para", "por", "una", "un", "años" },
    { "il", "la", "gli", "le", "e", "di", "del", "della", "in", "con", "per", "una", "un", "anni", "nel" },
    { "o", "a", "os", "as", "e", "de", "do", "da", "dos", "em", "com", "para", "uma", "um", "anos", "no", "na" },
} };

bool isLetter(char32_t c);

// The first words of a text, letters only, in lower case.
std::vector<std::string> firstWords(const std::u32string& text, std::size_t count)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size() && words.size() < count) {
        while (i < text.size() && !isLetter(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && isLetter(text[i]))
            ++i;
        if (i > start) {
            std::u32string word = text.substr(start, i - start);
            for (auto& c : word)
                c = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
            words.push_back(toUtf8(word));
        }
    }
    return words;
}

// The language of a text: the one whose common words it uses most; where it
// uses none of them, the one whose dictionary knows most of its words of three
// letters or more. Nothing when no dictionary knows any. The caller holds the lock.
std::optional<std::size_t> chooseLanguage(Dictionaries& dictionaries, const std::u32string& text)
{
    const auto words = firstWords(text, 300);
    std::optional<std::size_t> best;
    std::size_t bestHits = 0;
    for (std::size_t language = 0; language < Dictionaries::names.size(); ++language) {
        std::size_t hits = 0;
        for (const auto& word : words)
            hits += std::find(commonWords[language].begin(), commonWords[language].end(), word) != commonWords[language].end() ? 1 : 0;
        if (hits > bestHits && dictionaries.speller(language)) {
            bestHits = hits;
            best = language;
        }
    }
    // Enough of them to tell the languages apart, which share a few ("la", "de").
    if (best && bestHits >= 3)
        return best;

    best.reset();
    bestHits = 0;
    for (std::size_t language = 0; language < Dictionaries::names.size(); ++language) {
        Hunspell* speller = dictionaries.speller(language);
        if (!speller)
            continue;
        std::size_t hits = 0;
        for (const auto& word : words)
            hits += word.size() >= 3 && speller->spell(word) ? 1 : 0;
        if (hits > bestHits) {
            bestHits = hits;
            best = language;
        }
    }
    return best;
}

bool isLetter(char32_t c)
{
    return u_isalpha(static_cast<UChar32>(c));
}

bool isLineEndHyphen(char32_t c)
{
    return c == U'-' || c == 0x2010 || c == 0x00AD;
}

} // namespace

std::string composeText(std::string_view text)
{
    const icu::Normalizer2* normalizer = nfc();
    if (!normalizer || !isValidUtf8(text))
        return std::string(text);
    const std::u32string composed = composeSpacingMarks(toUtf32(text), *normalizer);
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString normal
        = normalizer->normalize(icu::UnicodeString::fromUTF32(reinterpret_cast<const UChar32*>(composed.data()), static_cast<int32_t>(composed.size())), status);
    if (U_FAILURE(status))
        return std::string(text);
    std::string out;
    normal.toUTF8String(out);
    return out;
}

std::string detectLanguage(std::string_view text)
{
    if (!isValidUtf8(text))
        return {};
    auto& dictionaries = Dictionaries::instance();
    std::lock_guard guard(dictionaries.lock);
    const auto language = chooseLanguage(dictionaries, toUtf32(text));
    return language ? Dictionaries::names[*language] : "";
}

std::string joinLineEndHyphens(std::string_view text)
{
    // Most texts have no hyphen at a line's end: the dictionaries are not
    // even loaded for them.
    if (!isValidUtf8(text))
        return std::string(text);
    const std::u32string in = toUtf32(text);
    bool candidate = false;
    for (std::size_t i = 0; i + 1 < in.size() && !candidate; ++i)
        candidate = isLineEndHyphen(in[i]) && in[i + 1] == U'\n' && i > 0 && isLetter(in[i - 1]);
    if (!candidate)
        return std::string(text);

    auto& dictionaries = Dictionaries::instance();
    std::lock_guard guard(dictionaries.lock);
    const auto language = chooseLanguage(dictionaries, in);
    Hunspell* speller = language ? dictionaries.speller(*language) : nullptr;

    std::u32string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const bool atBreak = isLineEndHyphen(in[i]) && i + 1 < in.size() && in[i + 1] == U'\n' && !out.empty() && isLetter(out.back());
        if (!atBreak) {
            out += in[i++];
            continue;
        }
        // The first half: the letters just before the hyphen.
        std::size_t firstStart = out.size();
        while (firstStart > 0 && isLetter(out[firstStart - 1]))
            --firstStart;
        // The second half: the letters at the start of the next line, after
        // any spaces that begin it.
        std::size_t secondStart = i + 2;
        while (secondStart < in.size() && (in[secondStart] == U' ' || in[secondStart] == U'\t'))
            ++secondStart;
        std::size_t secondEnd = secondStart;
        while (secondEnd < in.size() && isLetter(in[secondEnd]))
            ++secondEnd;
        const bool lowerCase = secondEnd > secondStart && u_islower(static_cast<UChar32>(in[secondStart]));

        bool join = false;
        if (lowerCase && in[i] == 0x00AD) {
            join = true;
        } else if (lowerCase && speller) {
            const std::u32string word = out.substr(firstStart) + in.substr(secondStart, secondEnd - secondStart);
            join = speller->spell(toUtf8(word));
        }
        if (!join) {
            out += in[i++];
            continue;
        }
        // The word whole, then the rest of the second line's first word (its
        // punctuation), then the line break in place of the space after it.
        out.append(in, secondStart, secondEnd - secondStart);
        std::size_t next = secondEnd;
        while (next < in.size() && in[next] != U' ' && in[next] != U'\t' && in[next] != U'\n')
            out += in[next++];
        if (next < in.size() && (in[next] == U' ' || in[next] == U'\t'))
            ++next;
        if (next < in.size() && in[next] != U'\n')
            out += U'\n';
        i = next;
    }
    return toUtf8(out);
}

} // namespace kestrova::extract
