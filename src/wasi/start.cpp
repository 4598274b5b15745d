// What the WASI program's start-up does before main, as a POSIX system's
// does on its own: the working directory. A WASI runtime hands the program
// the folders it may open (the host's root as /, by the runners here) and
// no working directory; it names that in PWD, and wasi-libc resolves a
// relative path against the directory the program has changed to.

#include <cstdlib>

#include <unistd.h>

namespace {

[[gnu::constructor]] void changeToTheWorkingDirectory()
{
    const char* const directory = std::getenv("PWD");
    if (directory != nullptr && *directory == '/') {
        static_cast<void>(::chdir(directory));
    }
}

}  // namespace
