// A fresh memory manager and file table, working in a temporary folder.
#pragma once

#include "core/core.h"
#include "tools/testsupport/testsupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

class FileFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // TearDown leaves the memory manager up, so the previous one is released here before a new
        // one starts.
        releasememory();
        ASSERT_GT(initmemory(1024, 16 << 20), 0);
        cwd_.emplace(dir_.path());
    }
    void TearDown() override {
        // A hook set by one test must not reach the next.
        Loadfile_gCheckHook = nullptr;
        // Ends the directory change while dir_ still exists; dir_ goes only when the fixture
        // object is destroyed.
        cwd_.reset();
    }

    // Bytes 0, 1, 2, ... 255, 0, 1, ...: any misplaced byte shows.
    static std::vector<uint8_t> ramp(size_t n, uint8_t start = 0) {
        std::vector<uint8_t> bytes(n);
        for (size_t i = 0; i < n; ++i)
            bytes[i] = uint8_t(start + i);
        return bytes;
    }
    void put(const std::string &name, const std::vector<uint8_t> &bytes) {
        testsupport::writeFile(dir_.file(name), bytes);
    }
    std::string get(const std::string &name) { return testsupport::readFile(dir_.file(name)); }

    testsupport::TempDir dir_;
    std::optional<testsupport::ScopedCwd> cwd_;
};
