#include <cstring>

#include "system_platform.hpp"

namespace kelvor {

// The buffering is the same on every system; each one's platform file
// supplies the constructor and writeOut, which hands bytes to the system.

void SystemOutput::write(std::string_view bytes)
{
    if (bytes.empty()) {
        return;
    }
    if (bytes.size() > buffer_.size() - held_) {
        writeOut({buffer_.data(), held_});
        held_ = 0;
    }
    if (bytes.size() > buffer_.size()) {
        writeOut(bytes);
        return;
    }
    std::memcpy(buffer_.data() + held_, bytes.data(), bytes.size());
    held_ += bytes.size();
}

bool SystemOutput::finish()
{
    writeOut({buffer_.data(), held_});
    held_ = 0;
    return !failed_;
}

}  // namespace kelvor
