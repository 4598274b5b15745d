#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system_calls.hpp"

namespace kelvor {

CompanionSystem::CompanionSystem() noexcept = default;

std::int64_t CompanionSystem::size(int descriptor)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        return -1;
    }
    return static_cast<std::int64_t>(status.st_size);
}

std::ptrdiff_t CompanionSystem::readAt(int descriptor, std::uint64_t offset, std::span<std::uint8_t> buffer)
{
    const ssize_t count = ::pread(descriptor, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (count >= 0) {
        return count;
    }
    return errno == EINTR ? callInterrupted : callFailed;
}

bool CompanionSystem::listFolder(const char* path, const FolderVisitor& visitor)
{
    DIR* const folder = ::opendir(path);
    if (folder == nullptr) {
        return false;
    }
    while (const dirent* const entry = ::readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            visitor.visit(name);
        }
    }
    ::closedir(folder);
    return true;
}

std::size_t CompanionSystem::folderLength(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace kelvor
