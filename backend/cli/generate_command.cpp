/*
 * Runs the generate command of the CLI. It parses the options after "generate", reads the data
 * file into a GenerateRequest, starts an App and overrides its provider state with the options for
 * this run only. It then runs GenerateCV with each stage's text on standard error and Ctrl+C as
 * the cancellation, and prints the result as JSON. InterruptWatch must be built before the App
 * starts any thread, so that every thread inherits the blocked SIGINT.
 */
#include "cli/generate_command.hpp"

#include "app/app.hpp"
#include "core/cancellation.hpp"
#include "latex/generation_stage.hpp"
#include "core/file_io.hpp"
#include "core/records.hpp"
#include "ai/provider.hpp"

#include <atomic>
#include <csignal>
#include <iostream>
#include <optional>
#include <pthread.h>
#include <thread>
#include <string>
#include <string_view>

namespace kestrova::cli {

namespace {

struct GenerateArguments {
    std::string dataFile;
    std::string instruction;
    std::string goal;
    std::string templateName;
    std::optional<std::string> photo;
    std::optional<std::string> provider;
    std::optional<std::string> model;
    std::optional<std::string> baseUrl;
    bool keepContactLocal = false;
};

// Later repeats of an option overwrite earlier ones. --data and --template are required, while the
// instruction and goal may stay empty.
std::optional<GenerateArguments> parseArguments(int argc, const char* const* argv)
{
    GenerateArguments parsed;
    bool haveData = false;
    bool haveTemplate = false;
    // argv here starts after "generate", so index 0 is the first option.
    for (int index = 0; index < argc; ++index) {
        const std::string_view option = argv[index];
        // This is the only option without a value. Every other option takes the next argument,
        // whatever it is.
        if (option == "--keep-contact-local") {
            parsed.keepContactLocal = true;
            continue;
        }
        // An option at the end with no value makes the whole command line invalid.
        if (index + 1 >= argc)
            return std::nullopt;
        const std::string value = argv[++index];
        if (option == "--data") {
            parsed.dataFile = value;
            haveData = true;
        } else if (option == "--instruction") {
            parsed.instruction = value;
        } else if (option == "--goal") {
            parsed.goal = value;
        } else if (option == "--template") {
            parsed.templateName = value;
            haveTemplate = true;
        } else if (option == "--photo") {
            parsed.photo = value;
        } else if (option == "--provider" && ai::providerFromId(value)) {
            parsed.provider = value;
        } else if (option == "--model") {
            parsed.model = value;
        } else if (option == "--base-url") {
            parsed.baseUrl = value;
        } else {
            return std::nullopt;
        }
    }
    if (!haveData || !haveTemplate)
        return std::nullopt;
    return parsed;
}

// Turns Ctrl+C into a cancellation for as long as it lives. SIGINT is blocked
// in every thread and taken by a thread of its own with sigwait, so the token
// is cancelled from ordinary code, not from a signal handler.
class InterruptWatch {
public:
    explicit InterruptWatch(CancellationToken& token)
    {
        sigemptyset(&m_signals);
        sigaddset(&m_signals, SIGINT);
        // Blocking in the constructing thread matters: threads created afterwards, the watcher
        // included, inherit the mask, and sigwait needs SIGINT blocked to receive it. The previous
        // mask is saved for the destructor.
        pthread_sigmask(SIG_BLOCK, &m_signals, &m_previous);
        m_thread = std::thread([this, &token] {
            int received = 0;
            // A SIGINT that arrives after m_stopping is set only wakes the watcher, which then
            // exits without cancelling.
            if (sigwait(&m_signals, &received) == 0 && !m_stopping.load())
                token.cancel();
        });
    }
    ~InterruptWatch()
    {
        m_stopping.store(true);
        // sigwait returns only on a signal, so the destructor sends SIGINT to the watcher itself
        // to end the wait before joining.
        pthread_kill(m_thread.native_handle(), SIGINT);
        m_thread.join();
        // The old mask is restored only after the join, so no SIGINT can arrive unblocked while
        // the watcher is still waiting.
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

private:
    sigset_t m_signals;
    sigset_t m_previous;
    std::atomic<bool> m_stopping { false };
    std::thread m_thread;
};

// The exit status of a command stopped by Ctrl+C, as shells report it.
constexpr int interruptedStatus = 128 + SIGINT;

} // namespace

// Returns 2 for an unparsed command line and 1 for an unreadable data file, before any App exists.
int runGenerateCommand(int argc, const char* const* argv)
{
    const auto arguments = parseArguments(argc, argv);
    if (!arguments) {
        std::cerr << "usage: kestrova-cli generate --data FILE [--instruction TEXT] [--goal TEXT] --template NAME [--photo FILE]\n"
                     "                           [--provider gemini|openai] [--model NAME] [--base-url URL] [--keep-contact-local]\n";
        return 2;
    }
    const auto data = readWholeFile(arguments->dataFile);
    if (!data) {
        std::cerr << "kestrova-cli: cannot read the data file: " << data.error().text << '\n';
        return 1;
    }

    GenerateRequest request;
    request.UserData = *data;
    request.Instruction = arguments->instruction;
    request.GoalJob = arguments->goal;
    request.TemplateName = arguments->templateName;
    // An empty --photo value still sets WithPhoto, but with an empty path.
    request.WithPhoto = arguments->photo.has_value();
    request.PhotoPath = arguments->photo.value_or("");

    // Blocked before any thread starts, so that every thread inherits the mask.
    const auto cancellation = std::make_shared<CancellationToken>();
    InterruptWatch interrupts(*cancellation);

    App app;
    // Startup loads the saved settings, keys and environment overrides; the options below are
    // applied on top of them.
    app.startup(nullptr);
    // The options win over the settings file and the environment, for this run only.
    auto state = app.providerState();
    if (arguments->provider)
        state.config.provider = *ai::providerFromId(*arguments->provider);
    if (arguments->model)
        (state.config.provider == ai::Provider::Gemini ? state.config.geminiModel : state.config.model) = *arguments->model;
    if (arguments->baseUrl)
        state.config.baseUrl = *arguments->baseUrl;
    if (arguments->keepContactLocal)
        state.config.keepContactDetailsLocal = true;
    // The changed state is installed in memory only and is never written to the settings file.
    app.setProvider(std::move(state));
    const auto result = app.GenerateCV(
        request, [](const latex::GenerationStage& stage) { std::cerr << latex::stageText(stage) << std::endl; },
        cancellation);
    std::cout << dumpJson(Json(result)) << '\n';
    // Cancellation is checked before success, so a run stopped by Ctrl+C exits with 130 where
    // SIGINT is 2.
    if (result.Cancelled)
        return interruptedStatus;
    return result.Success ? 0 : 1;
}

} // namespace kestrova::cli
