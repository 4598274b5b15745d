/*
 * The floor for the notes over many tables: for each path of the list FILE,
 * one a line, open the table, take its size, read the header and then the
 * descriptors 32 bytes at a time to the 0x0D terminator, close it, and write
 * one line. Its output is buffered in 64 KiB, as kelvor-notes' is.
 */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    static char output[64 * 1024];
    static char path[4096];
    unsigned char header[32], block[32];
    FILE *list;
    setvbuf(stdout, output, _IOFBF, sizeof output);
    if (argc != 2 || (list = fopen(argv[1], "r")) == NULL)
        return 2;
    while (fgets(path, sizeof path, list) != NULL) {
        struct stat status;
        unsigned long fields = 0;
        int fd;
        path[strcspn(path, "\n")] = '\0';
        if ((fd = open(path, O_RDONLY)) < 0 || fstat(fd, &status) != 0 || read(fd, header, 32) != 32) {
            printf("{\"path\":\"%s\",\"status\":1}\n", path);
            if (fd >= 0)
                close(fd);
            continue;
        }
        while (read(fd, block, 32) == 32 && block[0] != 0x0D)
            ++fields;
        close(fd);
        printf("{\"path\":\"%s\",\"status\":0,\"size\":%lld,\"fields\":%lu}\n", path, (long long)status.st_size, fields);
    }
    return 0;
}
