#include "support/cli_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

TRun Spawn(const char* program, const std::vector<std::string>& args, const fs::path& cwd,
           const std::optional<std::string>& input) {
    TTempDir scratch;
    const fs::path out = scratch / "stdout", err = scratch / "stderr", in = scratch / "stdin";
    if (input)
        WriteBytes(in, *input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input ? in.c_str() : "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Only the three standard descriptors, as a user's shell gives them: one that the test's own
    // runner left open (a lock, a job server's pipe) would count against a limit a test sets.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    TRun run;
    if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.Out = ReadBytes(out);
    run.Err = ReadBytes(err);
    return run;
}

}  // namespace

TRun RunProgram(const std::string& program, const std::vector<std::string>& args) {
    return Spawn(program.c_str(), args, {}, std::nullopt);
}

TRun Cli(const std::vector<std::string>& args, const fs::path& cwd, const std::optional<std::string>& input) {
    return Spawn(PHONEBOOK_CLI, args, cwd, input);
}

std::vector<std::string> Phones(const std::string& out) {
    std::vector<std::string> phones;
    for (const std::string& line : Lines(out))
        phones.push_back(line.substr(0, line.find('\t')));
    return phones;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string::npos)
            nl = text.size();
        lines.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    return lines;
}
