// The program as it runs on this system, but for a close that fails: the
// real run sequence and the real system calls, save that a close, once
// done, reports failure. Runs where no outside tool can make a close fail
// (Windows), so that the exit status a parent reads after it can be checked
// as a number.

#include <cstddef>
#include <span>

#include "run.hpp"
#include "system_calls.hpp"
#include "system_services.hpp"

namespace {

class CloseFails final : public kelvor::SystemCalls {
public:
    explicit CloseFails(kelvor::SystemCalls& system) : system_{system} {}

    [[nodiscard]] int open(const char* path) override { return system_.open(path); }
    [[nodiscard]] kelvor::FileKind kind(int descriptor) override { return system_.kind(descriptor); }
    [[nodiscard]] std::ptrdiff_t read(int descriptor, std::span<std::uint8_t> buffer) override
    {
        return system_.read(descriptor, buffer);
    }
    [[nodiscard]] std::ptrdiff_t write(int descriptor, std::string_view bytes) override
    {
        return system_.write(descriptor, bytes);
    }
    [[nodiscard]] int close(int descriptor) override
    {
        static_cast<void>(system_.close(descriptor));
        return -1;
    }

private:
    kelvor::SystemCalls& system_;
};

}  // namespace

int main(int argc, char** argv)
{
    kelvor::OperatingSystem system;
    CloseFails failing{system};
    const std::span<const char* const> arguments{argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)};
    return kelvor::runProcess(arguments, failing);
}
