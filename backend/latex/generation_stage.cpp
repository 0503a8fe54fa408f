/*
 * Turns a generation stage into its short name, its display line, and the JSON payload that
 * carries both with the attempt, attempts and seconds fields.
 */
#include "latex/generation_stage.hpp"

namespace kestrova::latex {

std::string_view stageName(StageKind kind)
{
    switch (kind) {
    case StageKind::Asking:
        return "asking";
    case StageKind::Waiting:
        return "waiting";
    case StageKind::Preparing:
        return "preparing";
    case StageKind::Compiling:
        return "compiling";
    case StageKind::Repairing:
        return "repairing";
    case StageKind::Checking:
        return "checking";
    }
    // Reached only by a value outside the enumerators, which is then named like Asking.
    return "asking";
}

std::string stageText(const GenerationStage& stage)
{
    switch (stage.kind) {
    case StageKind::Asking:
        return "Asking the AI engine…";
    case StageKind::Waiting:
        return "Waiting " + std::to_string(stage.seconds) + " s for the service (rate limit)…";
    case StageKind::Preparing:
        return "Preparing the document…";
    case StageKind::Compiling:
        // The numbers are used as set; a Compiling stage left at zero reads "attempt 0/0".
        return "Compiling (attempt " + std::to_string(stage.attempt) + "/" + std::to_string(stage.attempts) + ")…";
    case StageKind::Repairing:
        return "Repairing…";
    case StageKind::Checking:
        return "Checking the result…";
    }
    return {};
}

Json stageJson(const GenerationStage& stage)
{
    Json json = Json::object();
    json["stage"] = std::string(stageName(stage.kind));
    json["text"] = stageText(stage);
    // All three numbers are sent whatever the kind, unset ones as 0.
    json["attempt"] = stage.attempt;
    json["attempts"] = stage.attempts;
    json["seconds"] = stage.seconds;
    return json;
}

} // namespace kestrova::latex
