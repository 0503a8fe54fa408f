#include "cli/generate_command.hpp"

#include "app/app.hpp"
#include "core/file_io.hpp"
#include "core/records.hpp"
#include "latex/pipeline.hpp"

#include <iostream>
#include <optional>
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
};

std::optional<GenerateArguments> parseArguments(int argc, const char* const* argv)
{
    GenerateArguments parsed;
    bool haveData = false;
    bool haveTemplate = false;
    for (int index = 0; index < argc; ++index) {
        const std::string_view option = argv[index];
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
        } else {
            return std::nullopt;
        }
    }
    if (!haveData || !haveTemplate)
        return std::nullopt;
    return parsed;
}

} // namespace

int runGenerateCommand(int argc, const char* const* argv)
{
    const auto arguments = parseArguments(argc, argv);
    if (!arguments) {
        std::cerr << "usage: kestrova-cli generate --data FILE [--instruction TEXT] [--goal TEXT] --template NAME [--photo FILE]\n";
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
    request.WithPhoto = arguments->photo.has_value();
    request.PhotoPath = arguments->photo.value_or("");

    App app;
    app.startup(nullptr);
    latex::GenerationOptions options;
    options.engine = [&app]() {
        auto current = app.engine();
        return latex::GenerationEngine { std::move(current.apiKey), std::move(current.client) };
    };
    options.progress = [](std::string_view stage) { std::cerr << stage << std::endl; };
    const auto result = latex::generateCV(request, options);
    std::cout << dumpJson(Json(result)) << '\n';
    return result.Success ? 0 : 1;
}

} // namespace kestrova::cli
