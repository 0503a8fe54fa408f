/*
 * Runs the check steps in a fixed order, each on the text the previous one produced. The steps are
 * special-character escaping, removal of missing font encodings, mapping of unprintable
 * characters, removal of missing packages, the short-call report and photo placement. Each step's
 * findings become user notices and result fields as the steps run, and the last step's text is the
 * source handed back.
 */
#include "latex/checker.hpp"

#include "core/text.hpp"
#include "latex/check_steps/font_coverage.hpp"
#include "latex/check_steps/macro_arity.hpp"
#include "latex/check_steps/package_check.hpp"
#include "latex/check_steps/photo_call.hpp"
#include "latex/check_steps/special_characters.hpp"
#include "latex/check_steps/template_macros.hpp"

namespace kestrova::latex {

namespace {

template<typename T>
void append(std::vector<T>& to, const std::vector<T>& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

CheckResult checkDocument(std::string_view source, const CheckContext& context)
{
    CheckResult result;

    // The document's own definitions count too: a model may add a macro
    // that takes an address.
    const auto templateMacros = definedMacros(context.templateText);
    auto macros = templateMacros;
    append(macros, definedMacros(source));
    auto environments = definedEnvironments(context.templateText);
    append(environments, definedEnvironments(source));

    // Escaping runs on the model's text as given, with the definitions read from that same text.
    auto escaped = escapeSpecialCharacters(source, macros, environments);
    if (escaped.escaped > 0)
        result.notices.push_back("Escaped " + std::to_string(escaped.escaped)
            + " special characters (% # & _ $ ~) in the text so that they print as written.");

    auto encoded = removeMissingEncodings(escaped.text, context.encodingInstalled);
    for (const auto& encoding : encoded.removed)
        result.notices.push_back("The font encoding " + encoding + " is not installed: it was removed, with the letters only it prints.");
    auto encodings = declaredFontEncodings(encoded.text);
    // If the document declares no font encodings after the removal, the template's declarations
    // are used instead. They are filtered by the installed check when one is given; an empty
    // encodingInstalled keeps them all.
    if (encodings.empty()) {
        encodings = declaredFontEncodings(context.templateText);
        if (context.encodingInstalled)
            std::erase_if(encodings, [&context](const std::string& encoding) { return !context.encodingInstalled(encoding); });
    }
    auto fonts = mapUnprintableCharacters(encoded.text, encodings);
    if (!fonts.unaccented.empty())
        result.notices.push_back("Letters the template's fonts cannot print were written without their accents: "
            + joinText(fonts.unaccented, " ") + ".");
    if (!fonts.dropped.empty())
        result.notices.push_back("Characters the template's fonts cannot print were left out: " + joinText(fonts.dropped, " ") + ".");
    result.droppedCharacters = fonts.dropped;

    auto packages = removeMissingPackages(fonts.text, context.packageInstalled);
    for (const auto& package : packages.missing) {
        result.missingPackages.push_back(package.name);
        auto notice = "The LaTeX package " + package.name + " is not installed: it was removed";
        if (!package.removedCommands.empty())
            notice += ", with its commands " + joinText(package.removedCommands, ", ");
        result.notices.push_back(notice + ".");
    }

    // Short calls are only reported, and the text passes on unchanged; their line numbers refer to
    // the text after the earlier steps.
    result.shortCalls = findShortCalls(packages.text, templateMacros);
    for (const auto& call : result.shortCalls)
        result.notices.push_back(call.macro + " on line " + std::to_string(call.line) + " has " + std::to_string(call.given)
            + " of its " + std::to_string(call.required) + " arguments.");

    // Photo placement runs last, on the text after package removal, and its text becomes the
    // result's source; NotWanted and Placed add no notice.
    auto photo = placePhoto(packages.text, context.templateText, context.photoFileName);
    result.photo = photo.outcome;
    if (photo.outcome == PhotoOutcome::TemplateHasNoPhoto)
        result.notices.push_back("The template has no place for a photo: the CV is made without it.");
    else if (photo.outcome == PhotoOutcome::NotPlaced)
        result.notices.push_back("The photo could not be placed: the document lost the template's place for it.");
    result.source = std::move(photo.text);
    return result;
}

} // namespace kestrova::latex
