// A fresh temporary directory that a unit test works in: the tools under test
// write their files to the current directory.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace dravona::test {

struct ScratchCwd {
    std::string path, previous;
    ScratchCwd() {
        char tmpl[] = "/tmp/dravona_scratch_XXXXXX";
        path = mkdtemp(tmpl) ? tmpl : "/tmp";
        char buf[4096];
        previous = getcwd(buf, sizeof buf) ? buf : ".";
        if (chdir(path.c_str()) != 0) ADD_FAILURE() << "chdir";
    }
    ~ScratchCwd() {
        if (chdir(previous.c_str()) != 0) ADD_FAILURE() << "chdir back";
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    ScratchCwd(const ScratchCwd&) = delete;
    ScratchCwd& operator=(const ScratchCwd&) = delete;
};

}  // namespace dravona::test
