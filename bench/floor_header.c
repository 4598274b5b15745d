/* The floor for one run: open the table, read 32 bytes twice, print ten lines. */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    unsigned char header[32], block[32];
    int fd;
    if (argc != 2 || (fd = open(argv[1], O_RDONLY)) < 0)
        return 1;
    if (read(fd, header, 32) != 32 || read(fd, block, 32) < 0)
        return 1;
    printf("Structure for database : %s\n", argv[1]);
    printf("Number of data records : %lu\n", (unsigned long)(header[4] | header[5] << 8));
    printf("Date of last update    : %02u/%02u/%2u\n", header[2], header[3], header[1]);
    for (int i = 0; i < 7; ++i)
        printf(" %4d  %-12s%c\n", i + 1, "FIELD", block[11]);
    return close(fd) != 0;
}
