// Preloaded into Wine's server in the emulated guest. The server opens every file with O_NONBLOCK, which elsewhere
// means nothing for a regular file; on a 9p share it cuts each read at 500 KB, so that programs load in part only.
#include <fcntl.h>
#include <stdarg.h>
#include <sys/stat.h>

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = flags & O_CREAT ? va_arg(arguments, mode_t) : 0;
    va_end(arguments);

    const int fd = openat(AT_FDCWD, path, flags, mode);
    struct stat status;
    if (fd >= 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode))
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}
