/*
 * Writes an output file through a temporary in the same directory and renames it onto the target
 * only after a full flush and close. open creates the temporary and gives it the permissions the
 * target would have, commit publishes it, and abandon, which the destructor and each new open also
 * call, removes it; same_file compares two names by device and inode.
 */
#include "base/staged_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace dravona {

namespace {

// The permissions a plain fopen would have given: an existing target keeps
// its own, a new one gets 0666 less the umask.
mode_t wanted_mode(const char* target) {
    struct stat st;
    if (::stat(target, &st) == 0) return st.st_mode & 07777;
    // The umask can be read only by setting it, so it is set to 0 and restored at once; a umask of
    // 022 gives 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

bool staged_file::open(const char* target) {
    abandon();
    target_ = target;
    std::string pattern = target_ + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    ::fchmod(fd, wanted_mode(target));
    f_ = ::fdopen(fd, "w+b");
    if (!f_) {
        ::close(fd);
        ::unlink(name.data());
        return false;
    }
    temp_ = name.data();
    return true;
}

bool staged_file::commit() {
    if (!f_) return false;
    bool ok = std::fflush(f_) == 0 && !std::ferror(f_);
    // The stream is closed even after a failed flush, and a failing close also fails the commit.
    ok = std::fclose(f_) == 0 && ok;
    f_ = nullptr;
    if (ok) ok = std::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) ::unlink(temp_.c_str());
    temp_.clear();
    return ok;
}

void staged_file::abandon() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

bool same_file(const char* a, const char* b) {
    struct stat sa, sb;
    // One device and one inode mean one file, whatever the spelling or link.
    return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace dravona
