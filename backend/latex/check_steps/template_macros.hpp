#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrova::latex {

// One macro a template defines with \newcommand, \renewcommand or
// \providecommand (starred or not).
struct MacroDefinition {
    std::string name;
    // Arguments in braces a call must give (an optional first argument with a
    // default is not counted).
    int requiredArguments = 0;
    // Arguments (counted from 1) that the definition passes on as a file name
    // or an address (\includegraphics, \url, \href): their text is not markup.
    std::vector<int> literalArguments;
};

// One environment a template defines with \newenvironment or \renewenvironment.
struct EnvironmentDefinition {
    std::string name;
    // The code run at \begin.
    std::string beginCode;
};

std::vector<MacroDefinition> definedMacros(std::string_view text);
std::vector<EnvironmentDefinition> definedEnvironments(std::string_view text);

} // namespace kestrova::latex
