// Output files that appear whole or not at all: the data goes to a fresh
// temporary in the target's directory, which replaces the target only when
// everything was written.
#pragma once

#include <cstdio>
#include <string>

namespace dravona {

class staged_file {
public:
    staged_file() = default;
    staged_file(const staged_file&) = delete;
    staged_file& operator=(const staged_file&) = delete;
    ~staged_file() { abandon(); }

    // Creates the temporary for `target` (binary, write and read); false
    // when it cannot be created.
    bool open(const char* target);
    std::FILE* stream() const { return f_; }
    const std::string& target() const { return target_; }
    // Flushes, closes and renames the temporary onto the target; false (the
    // temporary removed, the target untouched) when any step fails.
    bool commit();
    // Closes and removes the temporary; the target stays as it was.
    void abandon();

private:
    std::FILE* f_ = nullptr;
    std::string target_;
    std::string temp_;
};

// Whether both names exist and are one file (links and different spellings
// of one path included).
bool same_file(const char* a, const char* b);

}  // namespace dravona
