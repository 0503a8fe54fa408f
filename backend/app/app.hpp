#pragma once

#include "ai/provider.hpp"
#include "core/error.hpp"
#include "core/records.hpp"
#include "settings/provider_records.hpp"

#include <condition_variable>
#include <functional>
#include <string_view>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kestrova {

namespace ai {
class AiClient;
}
namespace latex {
struct DiscoveryOptions;
struct GenerationStage;
struct GenerationOptions;
}
namespace privacy {
class Redaction;
}
class CancellationToken;
namespace platform {
class FolderOpener;
class SecretStore;
class ShellContext;
}

// The backend object bound to the page. Its fields are guarded by one lock;
// the provider settings, the keys and the client are always replaced together.
class App {
public:
    // The chosen provider's key together with the client built from it; no
    // client while the provider is not configured.
    struct Engine {
        std::string apiKey;
        std::shared_ptr<const ai::AiClient> client;
    };

    // The platform services the operations use. Any left empty is the
    // system's own: the Secret Service, xdg-open, the real pdflatex places.
    struct Services {
        std::shared_ptr<platform::SecretStore> secretStore;
        std::shared_ptr<platform::FolderOpener> folderOpener;
        std::shared_ptr<const latex::DiscoveryOptions> discovery;
        // The key of the OpenAI-compatible provider (secretStore holds Gemini's).
        std::shared_ptr<platform::SecretStore> openAiSecretStore;
    };

    App();
    explicit App(Services services);
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Life-cycle hooks, called by the shell (or the command-line companion).
    void startup(std::shared_ptr<platform::ShellContext> context);
    void shutdown(std::shared_ptr<platform::ShellContext> context);

    // Bound operations.
    bool CheckLatex();
    Result<std::string> ExtractFileText(const std::string& path);
    // Polled by the page while ExtractFileText runs: the scan's progress.
    ImportProgress GetImportProgress() const;
    GenerateResult GenerateCV(const GenerateRequest& request);
    // The same, telling `progress` each stage as it is reached.
    using StageObserver = std::function<void(const latex::GenerationStage&)>;
    // `cancellation`, when given, stops it too (the command line's Ctrl+C).
    GenerateResult GenerateCV(const GenerateRequest& request, const StageObserver& progress,
        std::shared_ptr<CancellationToken> cancellation = nullptr);
    // The next version of the CV whose PDF (in the output folder) is given,
    // changed as the user asks; told and stopped like a generation.
    GenerateResult RefineCV(const GenerateRequest& request, const std::string& pdfPath, const std::string& change,
        const StageObserver& progress = {}, std::shared_ptr<CancellationToken> cancellation = nullptr);
    // Stops the generation that is running, if any; it ends with "Generation cancelled".
    void CancelGeneration();
    std::string GetAPIKey();
    AppStatus GetStatus();
    Result<std::vector<Template>> GetTemplates();
    Status OpenOutputFolder();
    // Opens a PDF of the output folder in the default viewer.
    Status OpenPdf(const std::string& path);
    // Page `page` (zero-based) of a PDF of the output folder as a picture:
    // {pageCount, page, width, height, image: "data:image/png;base64,..."}.
    Result<Json> RenderPdfPage(const std::string& path, int page);
    // The CVs already in the output folder, newest first: [{pdfPath, name,
    // modified, template}]; template is the name shown for the template the
    // CV fills, empty when its .tex does not say.
    Json ListRecentCVs();
    Status SaveAPIKey(const std::string& key);
    Result<std::string> SelectFile(const std::string& kind);
    ProviderSettings GetProviderSettings();
    Status SaveProviderSettings(const ProviderSettings& settings);
    Result<std::vector<std::string>> ListModels(const ProviderSettings& settings);
    Result<std::string> TestConnection(const ProviderSettings& settings);
    Result<std::string> PreviewRedaction(const GenerateRequest& request);

    // Field access under the lock. setEngine replaces the chosen provider's
    // key and the client; setProvider the settings, both keys and the client.
    Engine engine() const;
    void setEngine(Engine engine);
    struct ProviderState {
        ai::ProviderConfig config;
        std::vector<std::string> overridden;
        std::string geminiKey;
        std::string openAiKey;
    };
    ProviderState providerState() const;
    void setProvider(ProviderState state);
    std::shared_ptr<platform::ShellContext> context() const;

    // Blocks until startup has finished its key activation.
    void waitForStartup() const;

private:
    void activateStartupKey();
    Result<std::string> findPdfLatex() const;
    // Runs `make` as a generation: registered for CancelGeneration, with the
    // engine (behind the privacy mapping when it is on), and with any fault
    // turned into a result.
    GenerateResult runGeneration(const GenerateRequest& request, const StageObserver& progress,
        std::shared_ptr<CancellationToken> cancellation,
        const std::function<GenerateResult(const latex::GenerationOptions&)>& make);
    // The placeholders for the person's details in this request.
    std::shared_ptr<const privacy::Redaction> redactionFor(const GenerateRequest& request) const;

    Services m_services;
    // Serialises the writers of the key (start-up activation, SaveAPIKey), so
    // the stored key and the active one end in the same order. Held while the
    // storage is busy; m_lock never is.
    std::mutex m_keyWriteLock;

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::shared_ptr<platform::ShellContext> m_ctx;
    ProviderState m_provider;
    std::shared_ptr<const ai::AiClient> m_client;
    bool m_started = false;

    // The latest extraction's progress, under a lock of its own: it changes
    // page by page while the other fields are read.
    mutable std::mutex m_importLock;
    ImportProgress m_import;
    // The token of each generation still running.
    std::vector<std::shared_ptr<CancellationToken>> m_generations;
};

} // namespace kestrova
