#include "latex/check_steps/package_check.hpp"

#include "core/text.hpp"
#include "latex/check_steps/latex_scan.hpp"

#include <algorithm>
#include <regex>

namespace kestrova::latex {

namespace {

// One \usepackage or \RequirePackage: where it stands and what it names.
struct PackageLoad {
    // The span runs from the backslash to just after the names' '}', or to just after a trailing
    // date group.
    std::size_t begin = 0;
    std::size_t end = 0;
    // The braces holding the names.
    std::size_t listBegin = 0;
    // Just after the closing '}', like the result of groupEnd.
    std::size_t listEnd = 0;
    std::vector<std::string> names;
};

std::vector<PackageLoad> packageLoads(std::string_view source)
{
    std::vector<PackageLoad> loads;
    // The two commands are scanned one after the other, hence the sort by position at the end.
    for (const std::string_view word : { "usepackage", "RequirePackage" }) {
        for (auto at = scan::findCommand(source, word, 0); at != std::string_view::npos; at = scan::findCommand(source, word, at + 1)) {
            auto pos = scan::skipSpace(source, at + 1 + word.size());
            // Options such as [T1] are skipped. A load whose options never close, or that has no
            // '{' after them, is passed over.
            if (pos < source.size() && source[pos] == '[') {
                const auto end = scan::groupEnd(source, pos);
                if (end == std::string_view::npos)
                    continue;
                pos = scan::skipSpace(source, end);
            }
            if (pos >= source.size() || source[pos] != '{')
                continue;
            const auto listEnd = scan::groupEnd(source, pos);
            if (listEnd == std::string_view::npos)
                continue;
            PackageLoad load { at, listEnd, pos, listEnd, {} };
            // A date after the names: \usepackage{name}[2020/01/01].
            if (listEnd < source.size() && source[listEnd] == '[') {
                const auto end = scan::groupEnd(source, listEnd);
                if (end != std::string_view::npos)
                    load.end = end;
            }
            // The text inside the braces, without the braces themselves.
            const auto list = source.substr(pos + 1, listEnd - pos - 2);
            std::size_t start = 0;
            // Splits at commas and trims each name, dropping empty entries: {a, ,b} gives a and b,
            // and {} gives none. The <= lets the part after the last comma be read.
            while (start <= list.size()) {
                const auto comma = std::min(list.find(',', start), list.size());
                const auto name = trimWhiteSpace(list.substr(start, comma - start));
                if (!name.empty())
                    load.names.emplace_back(name);
                start = comma + 1;
            }
            loads.push_back(std::move(load));
        }
    }
    std::sort(loads.begin(), loads.end(), [](const PackageLoad& a, const PackageLoad& b) { return a.begin < b.begin; });
    return loads;
}

// The command patterns of packages whose commands are known.
std::vector<std::regex> commandPatterns(std::string_view package)
{
    // A package's patterns are applied in order over the whole text. The \faIcon{…} form is
    // therefore removed with its argument before the short-name pattern could match \faIcon alone.
    if (package == "fontawesome" || package == "fontawesome5" || package == "fontawesome6")
        return { std::regex(R"(\\fa[Ii]con\*?\s*(\[[^\]]*\])?\s*\{[^{}]*\})"), std::regex(R"(\\fa[A-Z][A-Za-z]*\*?(\{\})?)") };
    if (package == "academicons")
        return { std::regex(R"(\\aiicon\s*\{[^{}]*\})"), std::regex(R"(\\ai[A-Z][A-Za-z]*(\{\})?)") };
    if (package == "simpleicons")
        return { std::regex(R"(\\simpleicon\s*\{[^{}]*\})"), std::regex(R"(\\si[A-Z][A-Za-z]*(\{\})?)") };
    return {};
}

// Removes the text between begin and end; a line left blank (or holding only
// a comment) goes as a whole.
void eraseFromLine(std::string& text, std::size_t begin, std::size_t end)
{
    const auto lineBegin = scan::lineStart(text, begin);
    const auto lineEnd = scan::lineEnd(text, end);
    // When only white space precedes the span on its line, rest is the trimmed text that follows
    // the span on that line. When other text precedes it, the literal "x" makes the test below
    // fail, so only the span itself is erased.
    const auto rest = trimWhiteSpace(std::string_view(text).substr(lineBegin, begin - lineBegin)).empty()
        ? trimWhiteSpace(std::string_view(text).substr(end, lineEnd - end))
        : std::string_view("x");
    if (rest.empty() || rest.starts_with('%')) {
        text.erase(lineBegin, std::min(lineEnd + 1, text.size()) - lineBegin);
        return;
    }
    text.erase(begin, end - begin);
}

} // namespace

std::vector<std::string> loadedPackages(std::string_view source)
{
    std::vector<std::string> names;
    // Names keep document order, duplicates included.
    for (const auto& load : packageLoads(source))
        names.insert(names.end(), load.names.begin(), load.names.end());
    return names;
}

PackageFix removeMissingPackages(std::string_view source, const std::function<bool(std::string_view)>& installed)
{
    PackageFix fix { std::string(source), {} };
    // An empty predicate leaves the text as it is and reports nothing.
    if (!installed)
        return fix;
    const auto loads = packageLoads(source);
    // From the end, so that earlier positions stay valid.
    for (auto load = loads.rbegin(); load != loads.rend(); ++load) {
        std::vector<std::string> kept;
        for (const auto& name : load->names) {
            // Inserting at the front while walking the loads backwards puts the names of an
            // earlier load before those of a later one.
            if (installed(name))
                kept.push_back(name);
            else
                fix.missing.insert(fix.missing.begin(), MissingPackage { name, {} });
        }
        if (kept.size() == load->names.size())
            continue;
        // With no name left, the whole command goes, options and date included. Otherwise only the
        // braces are rewritten, keeping the options and date: {a,b,c} with b missing becomes
        // {a,c}.
        if (kept.empty()) {
            eraseFromLine(fix.text, load->begin, load->end);
            continue;
        }
        std::string list = "{";
        for (const auto& name : kept)
            list += (list.size() > 1 ? "," : "") + name;
        fix.text.replace(load->listBegin, load->listEnd - load->listBegin, list + "}");
    }

    for (auto& package : fix.missing) {
        for (const auto& pattern : commandPatterns(package.name)) {
            std::string result;
            std::size_t copied = 0;
            // Matches run over the whole text, comments included. An escaped match stays in the
            // text, because copied does not move past it.
            for (std::sregex_iterator it(fix.text.begin(), fix.text.end(), pattern), last; it != last; ++it) {
                const auto position = static_cast<std::size_t>(it->position());
                if (scan::isEscaped(fix.text, position))
                    continue;
                result.append(fix.text, copied, position - copied);
                copied = position + static_cast<std::size_t>(it->length());
                const auto call = it->str();
                // The command name ends at the first '*', '[', '{', space or tab after the
                // backslash, so \faIcon[regular]{envelope} gives \faIcon.
                const auto name = call.substr(0, call.find_first_of("*[{ \t", 1));
                if (std::find(package.removedCommands.begin(), package.removedCommands.end(), name) == package.removedCommands.end())
                    package.removedCommands.push_back(name);
            }
            result.append(fix.text, copied);
            fix.text = std::move(result);
        }
    }
    return fix;
}

} // namespace kestrova::latex
