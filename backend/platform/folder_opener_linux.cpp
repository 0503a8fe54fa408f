#include "platform/folder_opener.hpp"

#include "core/file_io.hpp"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace kestrova::platform {

namespace {

constexpr const char* kOpener = "xdg-open";

class XdgFolderOpener final : public FolderOpener {
public:
    Status openFolder(const std::string& path) override
    {
        std::string program = kOpener;
        std::string argument = path;
        char* argv[] = { program.data(), argument.data(), nullptr };
        pid_t child = 0;
        // posix_spawnp searches PATH and reports a failed exec as its result.
        const int error = ::posix_spawnp(&child, kOpener, nullptr, nullptr, argv, environ);
        if (error != 0)
            return fail(std::string("exec: \"") + kOpener + "\": " + systemErrorText(error));
        // Not waited for by the caller; a detached waiter reaps the child when
        // it ends so that no zombie stays behind.
        std::thread([child] {
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
        }).detach();
        return {};
    }
};

} // namespace

std::shared_ptr<FolderOpener> systemFolderOpener()
{
    return std::make_shared<XdgFolderOpener>();
}

} // namespace kestrova::platform
