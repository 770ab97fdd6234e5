/*
 * Gives tests scratch folders, settings that undo themselves, file access, child programs and
 * repeatable bytes. The scoped objects change the whole process and put the old state back in
 * their destructors. Both ways of running a program fork a child that writes to files in a
 * TempDir, wait for it, and read those files before the folder is removed.
 */
#include "tools/testsupport/testsupport.h"

#include "tools/demodata/demodata.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarvex-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable string.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error code form keeps the destructor from throwing.
    std::filesystem::remove_all(path_, ec);
}

// A null value removes the variable for the object's life.
ScopedEnv::ScopedEnv(const char *name, const char *value) : name_(name) {
    const char *old = getenv(name);
    had_ = old != nullptr;
    // Copied before setenv, which may invalidate the pointer from getenv. had_ tells an unset
    // variable from an empty one.
    if (had_)
        old_ = old;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

ScopedCwd::ScopedCwd(const std::string &dir) {
    old_ = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
}

ScopedCwd::~ScopedCwd() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
}

void writeFile(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void writeFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    writeFile(path, std::string(bytes.begin(), bytes.end()));
}

// A file that can't be opened reads as an empty string.
std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool fileExists(const std::string &path) { return std::filesystem::is_regular_file(path); }
bool dirExists(const std::string &path) { return std::filesystem::is_directory(path); }

std::string testOutputFolder(const std::string &sub) {
    const char *set = std::getenv("TARVEX_TEST_OUTPUT");
    // An empty variable counts as unset.
    std::filesystem::path folder = set && *set ? set : TARVEX_TEST_OUTPUT_DEFAULT;
    if (!sub.empty())
        folder /= sub;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder.string();
}

namespace {

// Forks and runs the program with its output going to the two files; -1
// when there is no child. The alarm ends a program still running after the
// time-out.
pid_t startProgram(const std::vector<std::string> &argv, const std::string &cwd, const std::vector<std::string> &env,
                   int timeoutSeconds, const std::string &outPath, const std::string &errPath) {
    pid_t child = fork();
    // The parent leaves here, also with -1 when fork fails. The child never returns: it becomes
    // the program or exits.
    if (child != 0)
        return child;
    if (freopen(outPath.c_str(), "w", stdout) && freopen(errPath.c_str(), "w", stderr) && chdir(cwd.c_str()) == 0) {
        for (const std::string &setting : env)
            putenv(const_cast<char *>(setting.c_str()));
        std::vector<char *> args;
        for (const std::string &arg : argv)
            args.push_back(const_cast<char *>(arg.c_str()));
        args.push_back(nullptr);
        alarm(static_cast<unsigned>(timeoutSeconds));
        // There is no PATH search, and a relative program path is resolved in cwd, since chdir
        // came first. The pending alarm carries over into the new program.
        execv(args[0], args.data());
    }
    // _exit skips the exit handlers and buffers inherited from the parent. A program that can't be
    // started thus reports 127.
    _exit(127);
}

ProgramResult finish(pid_t child, const std::string &outPath, const std::string &errPath) {
    int status = 0;
    waitpid(child, &status, 0);
    // The output is read only after the wait, when the child has finished writing. Death by a
    // signal, the alarm included, gives -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(outPath), readFile(errPath)};
}

}  // namespace

ProgramResult runProgram(const std::vector<std::string> &argv, const std::string &cwd,
                         const std::vector<std::string> &env, int timeoutSeconds) {
    TempDir capture;
    const std::string outPath = capture.file("out"), errPath = capture.file("err");
    pid_t child = startProgram(argv, cwd, env, timeoutSeconds, outPath, errPath);
    if (child < 0)
        return {-1, "", "fork failed"};
    return finish(child, outPath, errPath);
}

ProgramResult runProgramUntil(const std::vector<std::string> &argv, const std::string &cwd,
                              const std::vector<std::string> &env, const std::function<bool()> &ready,
                              int timeoutSeconds) {
    TempDir capture;
    const std::string outPath = capture.file("out"), errPath = capture.file("err");
    pid_t child = startProgram(argv, cwd, env, timeoutSeconds, outPath, errPath);
    if (child < 0)
        return {-1, "", "fork failed"};
    // The alarm bounds the wait: a program that never gets ready dies of it.
    auto running = [child] {
        siginfo_t info{};
        // WNOWAIT leaves an ended child uncollected, so finish() can still fetch its status.
        // si_pid stays 0 while the child runs.
        return waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    };
    while (running() && !ready())
        usleep(10000);
    // The child is still uncollected, so its pid can't have passed to another process. If it has
    // already ended, the signal changes nothing.
    kill(child, SIGTERM);
    return finish(child, outPath, errPath);
}

std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> bytes(n);
    for (uint8_t &b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        // The multiplication wraps at 32 bits. The top byte is used because the low bits repeat
        // quickly. Seed 0 first gives 1013904223, so the byte 60.
        b = uint8_t(seed >> 24);
    }
    return bytes;
}

}  // namespace testsupport

namespace testsupport {

bool copyDemoData(const std::string &builder, const std::string &folder) {
    std::string error;
    const bool copied = demodata::copyTo(builder, folder, error);
    // EXPECT doesn't stop the test, so the caller must check the result.
    EXPECT_TRUE(copied) << error;
    return copied;
}

}  // namespace testsupport
