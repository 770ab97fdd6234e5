// Helpers shared by the test suites.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Sets an environment variable for the life of the object and restores the
// previous value (or its absence) afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_;
};

// Changes the current folder for the life of the object.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::string &dir);
    ~ScopedCwd();
    ScopedCwd(const ScopedCwd &) = delete;
    ScopedCwd &operator=(const ScopedCwd &) = delete;

private:
    std::string old_;
};

void writeFile(const std::string &path, const std::string &bytes);
void writeFile(const std::string &path, const std::vector<uint8_t> &bytes);
std::string readFile(const std::string &path);
bool fileExists(const std::string &path);
bool dirExists(const std::string &path);

// The tests' output folder, where tests leave screenshots and pictures for a
// person to look at: the environment's TARVEX_TEST_OUTPUT when set, else
// "<build folder>/test-output". Made when missing; sub names a folder in it.
std::string testOutputFolder(const std::string &sub = "");

// A copy of the demo data set in folder: what the data builder at `builder`
// writes, written once per build and copied from there. Fails the calling
// test (and returns false) when it cannot be made.
bool copyDemoData(const std::string &builder, const std::string &folder);

// What a program run by runProgram left behind.
struct ProgramResult {
    int exitCode;  // -1 when it did not exit normally (signal, or not started)
    std::string out;
    std::string err;
};

// Runs a program in a folder with extra environment variables ("NAME=value")
// and waits for it, collecting what it wrote; a program still running after
// timeoutSeconds is killed.
ProgramResult runProgram(const std::vector<std::string> &argv, const std::string &cwd,
                         const std::vector<std::string> &env, int timeoutSeconds = 30);

// The same for a program that runs until it is asked to end: once ready()
// holds, it gets SIGTERM (as when its terminal closes), and what it did
// then is collected.
ProgramResult runProgramUntil(const std::vector<std::string> &argv, const std::string &cwd,
                              const std::vector<std::string> &env, const std::function<bool()> &ready,
                              int timeoutSeconds = 30);

// Uniformly random bytes from a fixed seed, for feeding decoders damaged data.
std::vector<uint8_t> randomBytes(size_t n, uint32_t seed);

}  // namespace testsupport
