#pragma once

#include "core/error.hpp"
#include "core/records.hpp"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kestrova {

namespace ai {
class GeminiClient;
}
namespace latex {
struct DiscoveryOptions;
struct GenerationStage;
}
class CancellationToken;
namespace platform {
class FolderOpener;
class SecretStore;
class ShellContext;
}

// The backend object bound to the page. Its three fields are guarded by one
// lock; the key and the client are always replaced together.
class App {
public:
    // The active key together with the client built from it.
    struct Engine {
        std::string apiKey;
        std::shared_ptr<const ai::GeminiClient> gemini;
    };

    // The platform services the operations use. Any left empty is the
    // system's own: the Secret Service, xdg-open, the real pdflatex places.
    struct Services {
        std::shared_ptr<platform::SecretStore> secretStore;
        std::shared_ptr<platform::FolderOpener> folderOpener;
        std::shared_ptr<const latex::DiscoveryOptions> discovery;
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
    GenerateResult GenerateCV(const GenerateRequest& request);
    // The same, telling `progress` each stage as it is reached.
    using StageObserver = std::function<void(const latex::GenerationStage&)>;
    GenerateResult GenerateCV(const GenerateRequest& request, const StageObserver& progress);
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
    // The CVs already in the output folder, newest first: [{pdfPath, name, modified}].
    Json ListRecentCVs();
    Status SaveAPIKey(const std::string& key);
    Result<std::string> SelectFile(const std::string& kind);

    // Field access under the lock.
    Engine engine() const;
    void setEngine(Engine engine);
    std::shared_ptr<platform::ShellContext> context() const;

    // Blocks until startup has finished its key activation.
    void waitForStartup() const;

private:
    void activateStartupKey();
    Result<std::string> findPdfLatex() const;

    Services m_services;
    // Serialises the writers of the key (start-up activation, SaveAPIKey), so
    // the stored key and the active one end in the same order. Held while the
    // storage is busy; m_lock never is.
    std::mutex m_keyWriteLock;

    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::shared_ptr<platform::ShellContext> m_ctx;
    std::shared_ptr<const ai::GeminiClient> m_gemini;
    std::string m_apiKey;
    bool m_started = false;
    // The token of each generation still running.
    std::vector<std::shared_ptr<CancellationToken>> m_generations;
};

} // namespace kestrova
