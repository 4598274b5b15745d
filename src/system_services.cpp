#include "system_services.hpp"

#include <cstring>

namespace kelvor {

std::optional<InputFile> InputFile::open(SystemCalls& system, const char* path)
{
    const int descriptor = system.open(path);
    if (descriptor < 0) {
        return std::nullopt;
    }
    // Some systems open a directory read-only without complaint; as a table
    // file it is one that cannot be opened.
    if (system.kind(descriptor) == FileKind::directory) {
        static_cast<void>(system.close(descriptor));
        return std::nullopt;
    }
    return InputFile{system, descriptor};
}

std::ptrdiff_t InputFile::read(std::span<std::uint8_t> buffer)
{
    std::size_t delivered = 0;
    while (delivered < buffer.size()) {
        const std::ptrdiff_t count = system_->read(descriptor_, buffer.subspan(delivered));
        if (count == callInterrupted) {
            continue;
        }
        if (count < 0) {
            return -1;
        }
        if (count == 0) {
            break;
        }
        delivered += static_cast<std::size_t>(count);
        // A regular file delivers a short count only at its end, so asking
        // again would cost a read for nothing. A pipe, a FIFO or a terminal
        // may hand over less before its end: there the request goes on.
        if (delivered < buffer.size() && system_->kind(descriptor_) == FileKind::regular) {
            break;
        }
    }
    return static_cast<std::ptrdiff_t>(delivered);
}

bool InputFile::close()
{
    return system_->close(descriptor_) == 0;
}

void OutputStream::write(std::string_view bytes)
{
    if (bytes.empty()) {
        return;
    }
    if (bytes.size() > buffer_.size() - held_) {
        writeOut({buffer_.data(), held_});
        held_ = 0;
    }
    // A piece larger than the whole buffer goes straight to the system.
    if (bytes.size() > buffer_.size()) {
        writeOut(bytes);
        return;
    }
    // Most pieces are a few bytes, for which a loop here is cheaper than a
    // call into the C library: musl's memcpy starts with rep movs (4 % of
    // the time on a 64 MiB table without a terminator, bench/run).
    char* const end = buffer_.data() + held_;
    if (bytes.size() <= 16) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            end[i] = bytes[i];
        }
    } else {
        std::memcpy(end, bytes.data(), bytes.size());
    }
    held_ += bytes.size();
}

bool OutputStream::finish()
{
    writeOut({buffer_.data(), held_});
    held_ = 0;
    return !failed_;
}

void OutputStream::writeOut(std::string_view bytes)
{
    // After a failure the rest is dropped: the stream has lost its order.
    while (!bytes.empty() && !failed_) {
        const std::ptrdiff_t count = system_.write(descriptor_, bytes);
        if (count == callInterrupted) {
            continue;
        }
        if (count <= 0) {
            failed_ = true;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

}  // namespace kelvor
