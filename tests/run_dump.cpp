#include "run_dump.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string temp_dir()
{
    static std::string dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base ? base : "/tmp") + "/dump_tests.XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        return pattern;
    }();
    return dir;
}

std::string read_all(int fd)
{
    std::string text;
    char block[1 << 16];
    ssize_t got;
    while ((got = read(fd, block, sizeof block)) > 0)
        text.append(block, static_cast<size_t>(got));
    return text;
}

#ifdef DUMPERS_WINDOWS_TARGET
// A Windows console program ends its lines with CR LF; every line must, and
// then the CR goes, so that the tables hold for both platforms.
std::string from_windows_lines(const std::string& text)
{
    std::string lines;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            throw std::runtime_error("a line without its CR: " + text);
        lines += text[i];
    }
    return lines;
}
#endif

} // namespace

std::string write_temp_file(const std::string& name, const Bytes& bytes)
{
    std::string path = temp_dir() + "/" + name;
    if (!write_file(path, bytes))
        throw std::runtime_error("cannot write " + path);
    return path;
}

namespace {

// One start of the program, its output as it came.
DumpRun run_once(const std::string& program, const std::vector<std::string>& args, const char* stdout_path)
{
    std::vector<char*> argv;
#ifdef DUMP_LAUNCHER
    static char launcher[] = DUMP_LAUNCHER;
    argv.push_back(launcher);
#endif
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    int out_pipe[2];
    if (pipe(out_pipe) != 0)
        throw std::runtime_error("cannot make a pipe");
    const std::string errors_path = temp_dir() + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stdout_path)
        posix_spawn_file_actions_addopen(&actions, 1, stdout_path, O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    posix_spawn_file_actions_addclose(&actions, out_pipe[1]);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out_pipe[1]);
    if (spawned != 0) {
        close(out_pipe[0]);
        throw std::runtime_error("cannot start " + program);
    }
    DumpRun run{read_all(out_pipe[0]), {}, -1, 0};
    close(out_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream errors(errors_path);
    run.errors.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
    return run;
}

} // namespace

DumpRun run_program(const std::string& program, const std::vector<std::string>& args, const char* stdout_path)
{
    DumpRun run = run_once(program, args, stdout_path);
#ifdef DUMPERS_WINDOWS_TARGET
    // Now and then glibc's loader trips over wine's own threads as the Linux
    // process exits, after the Windows program has finished: this line lands
    // on standard error and the status becomes 127. Such a run says nothing
    // about the program, so it runs again.
    for (int retry = 0; retry < 3 && run.errors.find("Inconsistency detected by ld.so") != std::string::npos; ++retry)
        run = run_once(program, args, stdout_path);
    run.output = from_windows_lines(run.output);
    run.errors = from_windows_lines(run.errors);
#endif
    return run;
}

DumpRun run_object_dump(const Bytes& file)
{
    return run_program(OBJECT_DUMP_EXE, {write_temp_file("input.object", file)});
}

DumpRun run_model_dump(const Bytes& file)
{
    return run_program(MODEL_DUMP_EXE, {write_temp_file("input.model", file)});
}
