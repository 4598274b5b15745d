/* The floor for a lister: every descriptor read 32 bytes at a time, one line each. */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    unsigned char header[32], block[32];
    int fd;
    if (argc != 2 || (fd = open(argv[1], O_RDONLY)) < 0)
        return 1;
    if (read(fd, header, 32) != 32)
        return 1;
    printf("Structure for database : %s\n", argv[1]);
    printf("Number of data records : %lu\n", (unsigned long)(header[4] | header[5] << 8 | header[6] << 16));
    printf("Date of last update    : %02u/%02u/%2u\n", header[2], header[3], header[1]);
    unsigned long n = 0;
    while (read(fd, block, 32) == 32 && block[0] != 0x0D)
        printf(" %4lu  %-12.11s%c %4u\n", ++n, (const char *)block, block[11], block[16] | block[17] << 8);
    printf("** Total **                   %05u\n", header[10] | header[11] << 8);
    return close(fd) != 0;
}
