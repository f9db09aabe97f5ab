#include "run_dump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

extern char** environ;

namespace {

// The test process's own folder, removed when the process ends.
struct TempDir {
    std::string path;
    TempDir()
    {
        const char* base = std::getenv("TMPDIR");
        path = std::string(base ? base : "/tmp") + "/dump_tests.XXXXXX";
        if (!mkdtemp(path.data()))
            throw std::runtime_error("cannot make a temporary folder");
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::string& temp_dir()
{
    static TempDir dir;
    return dir.path;
}

using Clock = std::chrono::steady_clock;

// Reads the pipe until it closes, `limit` bytes have come (when not 0) or
// the deadline passes.
std::string read_until(int fd, size_t limit, Clock::time_point deadline)
{
    std::string text;
    char block[1 << 16];
    while (limit == 0 || text.size() < limit) {
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd ready{fd, POLLIN, 0};
        if (wait <= 0 || poll(&ready, 1, static_cast<int>(wait)) <= 0)
            break;
        const size_t want = limit == 0 ? sizeof block : std::min(sizeof block, limit - text.size());
        const ssize_t got = read(fd, block, want);
        if (got <= 0)
            break;
        text.append(block, static_cast<size_t>(got));
    }
    return text;
}

// Waits for the program to end, and ends it at the deadline, which `hung`
// then says.
int wait_until(pid_t pid, Clock::time_point deadline, bool& hung)
{
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            hung = true;
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        usleep(1000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A Windows console program ends its lines with CR LF; every line must, and
// then the CR goes, so that the tables hold for both platforms. False, with
// `text` as it was, where a line lacks its CR.
bool from_windows_lines(std::string& text)
{
    std::string lines;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return false;
        lines += text[i];
    }
    text = lines;
    return true;
}

// The folder of the Windows programs under test, or empty.
const std::string& windows_dir()
{
    static const std::string dir = [] {
        const char* set = std::getenv("DUMPERS_TEST_WINDOWS_DIR");
        return std::string(set ? set : "");
    }();
    return dir;
}

// A program under test: this build's, or the Windows one of that name.
std::string program_under_test(const char* native, const char* windows_name)
{
    return windows_dir().empty() ? native : windows_dir() + "/" + windows_name;
}

// What starts a program under test, where it does not start by itself.
const char* launcher()
{
    if (testing_windows_programs())
        return WINE_RUNNER;
#ifdef DUMP_LAUNCHER
    return DUMP_LAUNCHER;
#else
    return nullptr;
#endif
}

} // namespace

double time_scale()
{
    static const double scale = [] {
        const char* set = std::getenv("DUMPERS_TEST_TIME_SCALE");
        if (!set || !*set)
            return double{DUMPERS_TEST_TIME_SCALE};
        char* end = nullptr;
        const double value = std::strtod(set, &end);
        if (*end != '\0' || !(value >= 1))
            throw std::runtime_error(std::string("DUMPERS_TEST_TIME_SCALE is \"") + set +
                                     "\"; it must be a number, 1 or more");
        return value;
    }();
    return scale;
}

const char* object_dump_program()
{
    static const std::string path = program_under_test(OBJECT_DUMP_EXE, "object_dump.exe");
    return path.c_str();
}

const char* model_dump_program()
{
    static const std::string path = program_under_test(MODEL_DUMP_EXE, "model_dump.exe");
    return path.c_str();
}

const char* format_table_program()
{
    static const std::string path = program_under_test(FORMAT_TABLE_EXE, "format_table.exe");
    return path.c_str();
}

bool testing_windows_programs() { return !windows_dir().empty(); }

std::string launched(const char* program)
{
    const char* start = launcher();
    return start ? std::string(start) + " " + program : std::string(program);
}

std::ostream& operator<<(std::ostream& out, const DumpRun& run)
{
    return out << "ran: " << run.command << "\nstatus: " << run.status << (run.hung ? ", killed at its deadline" : "")
               << "\nstandard output (" << run.output.size() << " bytes):\n"
               << run.output << "\nstandard error (" << run.errors.size() << " bytes):\n"
               << run.errors << "\n";
}

std::string write_temp_file(const std::string& name, const Bytes& bytes)
{
    std::string path = temp_dir() + "/" + name;
    if (!write_file(path, bytes))
        throw std::runtime_error("cannot write " + path);
    return path;
}

namespace {

// One start of the program, its output as it came.
DumpRun run_once(const std::string& program, const std::vector<std::string>& args, const RunOptions& options)
{
    std::vector<std::string> words;
    if (!options.host_program && launcher())
        words.push_back(launcher());
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    std::string command;
    for (std::string& word : words) {
        argv.push_back(word.data());
        command += (command.empty() ? "" : " ") + word;
    }
    argv.push_back(nullptr);

    int out_pipe[2];
    if (pipe(out_pipe) != 0)
        throw std::runtime_error("cannot make a pipe");
    const std::string errors_path = temp_dir() + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (options.stdout_path)
        posix_spawn_file_actions_addopen(&actions, 1, options.stdout_path, O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errors_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    posix_spawn_file_actions_addclose(&actions, out_pipe[1]);
    // A file fed through a pipe, by cat, as a shell user would: the program
    // reads what cannot seek, from its standard input or from a named pipe
    // (which the Windows programs open by its path too).
    // The feeder's opening of a named pipe waits for the program's, so it
    // starts after the program.
    int in_pipe[2] = {-1, -1};
    pid_t feeder = -1;
    const auto start_feeder = [&] {
        posix_spawn_file_actions_t feed;
        posix_spawn_file_actions_init(&feed);
        if (options.fifo) {
            posix_spawn_file_actions_addopen(&feed, 1, options.fifo, O_WRONLY, 0);
        } else {
            posix_spawn_file_actions_adddup2(&feed, in_pipe[1], 1);
            posix_spawn_file_actions_addclose(&feed, in_pipe[0]);
            posix_spawn_file_actions_addclose(&feed, in_pipe[1]);
        }
        char cat_path[] = "/bin/cat";
        char* cat_argv[] = {cat_path, const_cast<char*>(options.stdin_from), nullptr};
        if (posix_spawn(&feeder, cat_path, &feed, nullptr, cat_argv, environ) != 0)
            throw std::runtime_error("cannot start cat");
        posix_spawn_file_actions_destroy(&feed);
    };
    if (options.stdin_from && !options.fifo) {
        if (pipe(in_pipe) != 0)
            throw std::runtime_error("cannot make a pipe");
        start_feeder();
        posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
        posix_spawn_file_actions_addclose(&actions, in_pipe[0]);
        posix_spawn_file_actions_addclose(&actions, in_pipe[1]);
    }

    // An ignored signal stays ignored across the program's start; a handled
    // one would not, so the test process itself ignores it meanwhile.
    struct sigaction pipe_action {
    }, before{};
    pipe_action.sa_handler = options.ignore_sigpipe ? SIG_IGN : SIG_DFL;
    sigaction(SIGPIPE, &pipe_action, &before);
    const double seconds = options.deadline * time_scale();
    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    pid_t pid;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    sigaction(SIGPIPE, &before, nullptr);
    posix_spawn_file_actions_destroy(&actions);
    close(out_pipe[1]);
    if (in_pipe[0] >= 0) {
        close(in_pipe[0]);
        close(in_pipe[1]);
    }
    if (spawned != 0) {
        close(out_pipe[0]);
        throw std::runtime_error("cannot start " + command);
    }
    if (options.stdin_from && options.fifo)
        start_feeder();
    DumpRun run{read_until(out_pipe[0], options.read_then_close, deadline), {}, -1, command};
    close(out_pipe[0]);
    run.status = wait_until(pid, deadline, run.hung);
    // A hung run is its own failure, said here, so that its status (137) or
    // what it left unprinted does not read as a fault of the program's output.
    if (run.hung)
        ADD_FAILURE() << "killed at its deadline of " << seconds << " s (" << options.deadline
                      << " s on a quiet machine, times DUMPERS_TEST_TIME_SCALE " << time_scale() << "): " << command;
    if (feeder > 0) {
        kill(feeder, SIGKILL); // a program that stopped early leaves it waiting
        waitpid(feeder, nullptr, 0);
    }
    std::ifstream errors(errors_path);
    run.errors.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
    return run;
}

} // namespace

DumpRun run_program(const std::string& program, const std::vector<std::string>& args, const RunOptions& options)
{
    DumpRun run = run_once(program, args, options);
    if (!testing_windows_programs() || options.host_program)
        return run;
    // Now and then glibc's loader trips over wine's own threads as the Linux
    // process exits, after the Windows program has finished: this line lands
    // on standard error and the status becomes 127. Such a run says nothing
    // about the program, so it runs again.
    for (int retry = 0; retry < 3 && run.errors.find("Inconsistency detected by ld.so") != std::string::npos; ++retry)
        run = run_once(program, args, options);
    if (!from_windows_lines(run.output) || !from_windows_lines(run.errors)) {
        std::ostringstream what;
        what << "a line without its CR:\n" << run;
        throw std::runtime_error(what.str());
    }
    return run;
}

DumpRun run_object_dump(const Bytes& file)
{
    return run_program(object_dump_program(), {write_temp_file("input.object", file)});
}

DumpRun run_model_dump(const Bytes& file)
{
    return run_program(model_dump_program(), {write_temp_file("input.model", file)});
}
