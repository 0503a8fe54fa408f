/*
 * Wires each App operation to the dispatcher under the name the page calls. The lambdas capture
 * the app by reference and forward their decoded arguments, so the dispatcher and the app must
 * outlive every binding. Generation and refinement share one observer that turns each stage into a
 * "generation-progress" event. The page thus follows progress through events, while the call's own
 * answer carries the final result.
 */
#include "app/bind_operations.hpp"

#include "app/app.hpp"
#include "bridge/dispatcher.hpp"
#include "latex/generation_stage.hpp"

namespace kestrova {

void bindOperations(bridge::Dispatcher& dispatcher, App& app)
{
    // One line per operation that is built; the page sees exactly these names.
    dispatcher.bind("CancelGeneration", [&app]() {
        // CancelGeneration returns nothing, so an empty Status is given as the call's answer.
        app.CancelGeneration();
        return Status {};
    });
    dispatcher.bind("CheckLatex", [&app]() { return app.CheckLatex(); });
    dispatcher.bind("ExtractFileText", [&app](const std::string& path) { return app.ExtractFileText(path); });
    // A generation and a refinement tell the page each stage they reach.
    const App::StageObserver publishStage = [&dispatcher](const latex::GenerationStage& stage) {
        dispatcher.events().publish("generation-progress", latex::stageJson(stage));
    };
    // No token is passed here, so runGeneration registers one of its own, and only
    // CancelGeneration can stop a generation the page started.
    dispatcher.bind("GenerateCV",
        [&app, publishStage](const GenerateRequest& request) { return app.GenerateCV(request, publishStage); });
    dispatcher.bind("RefineCV",
        [&app, publishStage](const GenerateRequest& request, const std::string& pdfPath, const std::string& change) {
            // Like a generation, the refinement gets its own registered token, so CancelGeneration
            // stops it too.
            return app.RefineCV(request, pdfPath, change, publishStage);
        });
    dispatcher.bind("GetAPIKey", [&app]() { return app.GetAPIKey(); });
    dispatcher.bind("GetImportProgress", [&app]() { return app.GetImportProgress(); });
    dispatcher.bind("GetStatus", [&app]() { return app.GetStatus(); });
    dispatcher.bind("GetTemplates", [&app]() { return app.GetTemplates(); });
    dispatcher.bind("ListRecentCVs", [&app]() { return app.ListRecentCVs(); });
    dispatcher.bind("OpenOutputFolder", [&app]() { return app.OpenOutputFolder(); });
    dispatcher.bind("OpenPdf", [&app](const std::string& path) { return app.OpenPdf(path); });
    dispatcher.bind("RenderPdfPage", [&app](const std::string& path, int page) { return app.RenderPdfPage(path, page); });
    dispatcher.bind("SaveAPIKey", [&app](const std::string& key) { return app.SaveAPIKey(key); });
    dispatcher.bind("SelectFile", [&app](const std::string& kind) { return app.SelectFile(kind); });
    dispatcher.bind("GetProviderSettings", [&app]() { return app.GetProviderSettings(); });
    dispatcher.bind("SaveProviderSettings", [&app](const ProviderSettings& settings) { return app.SaveProviderSettings(settings); });
    // ListModels and TestConnection receive the settings from the page as arguments, not from the
    // saved settings.
    dispatcher.bind("ListModels", [&app](const ProviderSettings& settings) { return app.ListModels(settings); });
    dispatcher.bind("PreviewRedaction", [&app](const GenerateRequest& request) { return app.PreviewRedaction(request); });
    dispatcher.bind("TestConnection", [&app](const ProviderSettings& settings) { return app.TestConnection(settings); });
}

} // namespace kestrova
