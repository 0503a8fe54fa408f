/*
 * Makes the next version of an existing CV. It checks the change text and reads the current .tex
 * within the size cap. It keeps the template the file records when the catalogue knows it, then
 * runs the shared setup and makeDocument with a refine prompt.
 */
#include "latex/refine.hpp"

#include "core/file_io.hpp"
#include "core/text.hpp"
#include "latex/catalogue.hpp"
#include "latex/cv_versions.hpp"
#include "latex/document_attempts.hpp"
#include "latex/generation_setup.hpp"
#include "latex/prepare.hpp"
#include "latex/prompts.hpp"

namespace kestrova::latex {

namespace {

GenerateResult refusal(std::string message)
{
    GenerateResult result;
    result.Message = std::move(message);
    return result;
}

// The document as the model first gave it: the photo call the checker placed
// goes back to the template's marker, which the photo rule asks the model to keep.
std::string withPhotoMarker(std::string source, const std::string& photoPath)
{
    if (photoPath.empty())
        return source;
    const auto call = "\\cvphoto{" + photoCopyName(photoPath) + "}";
    // Only the first call is turned back into the marker. If the current photo's extension gives
    // another copy name, the call is not found and stays in place.
    if (const auto at = source.find(call); at != std::string::npos)
        source.replace(at, call.size(), photoMarker);
    return source;
}

} // namespace

GenerateResult refineCV(const GenerateRequest& request, const std::string& texPath, std::string_view change,
    const GenerationOptions& options)
{
    if (isBlank(change))
        return refusal("❌ Describe the change you want");
    const auto current = readWholeFile(texPath, maxCvTexBytes);
    if (!current)
        return refusal("❌ The CV to change cannot be read: " + current.error().text);

    auto versionRequest = request;
    // A recorded name outside the catalogue is ignored, and the request's own template is used.
    if (const auto recorded = recordedTemplate(*current); recorded && isCatalogueTemplate(*recorded))
        versionRequest.TemplateName = *recorded;
    const auto setup = setUpGeneration(versionRequest, options);
    if (!setup)
        return setup.error();

    const auto source = withPhotoMarker(std::string(withoutTemplateRecord(*current)), setup->photoPath);
    const DocumentPlan plan {
        .prompt = refinePrompt(change, source, versionRequest, setup->templateText, !setup->photoPath.empty()),
        .texPath = [&texPath](const std::string&) { return nextVersionTexPath(texPath); },
    };
    return makeDocument(versionRequest, *setup, plan, options);
}

} // namespace kestrova::latex
