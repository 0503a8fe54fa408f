/*
 * Builds the redaction for a generation request and shows what the first prompt becomes once it
 * passes through it. redactionFor runs detection over the user data, the goal job and the
 * instruction, and looks for national phone numbers only in the region taken from the locale
 * environment. PreviewRedaction assembles the same prompt the generation uses, then asks a
 * RedactingClient, built with a null first argument, for its outgoing text without sending
 * anything.
 */
#include "app/app.hpp"

#include "core/file_io.hpp"
#include "latex/catalogue.hpp"
#include "latex/pipeline.hpp"
#include "platform/environment.hpp"
#include "privacy/redacting_client.hpp"
#include "privacy/redaction.hpp"
#include "settings/paths.hpp"

namespace kestrova {

namespace {

// The region whose national phone numbers are looked for: the locale's.
std::vector<std::string> phoneRegions()
{
    // The variables are tried in this order. The first one that is set, non-empty and names a
    // region wins; a set variable whose locale yields no region falls through to the next.
    for (const char* name : { "LC_ALL", "LC_TELEPHONE", "LANG" }) {
        const auto value = platform::environmentValue(name);
        if (value && !value->empty()) {
            if (auto region = privacy::regionOfLocale(*value); !region.empty())
                return { region };
        }
    }
    // No variable gave a region, so detection gets an empty region list.
    return {};
}

} // namespace

// Each call builds a fresh Redaction from the current request; nothing is cached between calls.
std::shared_ptr<const privacy::Redaction> App::redactionFor(const GenerateRequest& request) const
{
    return std::make_shared<const privacy::Redaction>(
        privacy::Redaction::detect({ request.UserData, request.GoalJob, request.Instruction }, phoneRegions()));
}

Result<std::string> App::PreviewRedaction(const GenerateRequest& request)
{
    // The generation's first prompt, as it would leave this computer with the
    // privacy switch on.
    std::string templateText;
    if (latex::isCatalogueTemplate(request.TemplateName)) {
        // A name outside the catalogue, or a template file that cannot be read, leaves
        // templateText empty, and the prompt is built without it.
        if (auto text = readWholeFile(settings::resourcePath("templates/" + request.TemplateName)))
            templateText = std::move(*text);
    }
    // A photo counts only when it was asked for and a path was given.
    const bool photoWanted = request.WithPhoto && !request.PhotoPath.empty();
    const std::string prompt = latex::generationPrompt(request, templateText, photoWanted);
    const privacy::RedactingClient preview(nullptr, redactionFor(request));
    return preview.outgoing(prompt);
}

} // namespace kestrova
