#include "run_dump.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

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

std::string quoted(const std::string& arg)
{
    std::string out = "'";
    for (char c : arg)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

std::string write_temp_file(const std::string& name, const Bytes& bytes)
{
    std::string path = temp_dir() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

DumpRun run_program(const std::string& program, const std::vector<std::string>& args)
{
    std::string command = quoted(program);
    for (const std::string& arg : args)
        command += " " + quoted(arg);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        throw std::runtime_error("cannot start " + program);
    DumpRun run{{}, -1};
    char block[4096];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, pipe)) > 0)
        run.output.append(block, got);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
