#include "scan_builder.hpp"

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace kestrova::test {

namespace {

std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

void run(const std::string& command)
{
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

} // namespace

std::string compileLatex(const std::string& folder, std::string_view name, std::string_view source)
{
    const std::string tex = folder + "/" + std::string(name) + ".tex";
    std::ofstream(tex, std::ios::binary) << source;
    run("cd " + quoted(folder) + " && pdflatex -interaction=batchmode -halt-on-error " + quoted(std::string(name) + ".tex"));
    return folder + "/" + std::string(name) + ".pdf";
}

std::string scanOf(const std::string& pdf, int dotsPerInch)
{
    const std::filesystem::path source(pdf);
    const std::filesystem::path pages = source.parent_path() / (source.stem().string() + "-pages");
    std::filesystem::create_directories(pages);
    run("pdftoppm -r " + std::to_string(dotsPerInch) + " -gray -png " + quoted(pdf) + " " + quoted((pages / "page").string()));
    std::vector<std::string> images;
    for (const auto& entry : std::filesystem::directory_iterator(pages))
        images.push_back(entry.path().string());
    std::sort(images.begin(), images.end());
    const std::string scan = (source.parent_path() / (source.stem().string() + "-scan.pdf")).string();
    std::string command = "img2pdf -o " + quoted(scan);
    for (const auto& image : images)
        command += " " + quoted(image);
    run(command);
    return scan;
}

} // namespace kestrova::test
