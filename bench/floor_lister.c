/*
 * The floor for a lister: the same listing, with every descriptor read 32
 * bytes at a time and printed with one printf, and nothing else. Its output
 * is buffered in 64 KiB, as kelvor's is, so that the two compare code and
 * not buffer sizes.
 */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    static char output[64 * 1024];
    unsigned char header[32], block[33] = {0};
    int fd;
    setvbuf(stdout, output, _IOFBF, sizeof output);
    if (argc != 2 || (fd = open(argv[1], O_RDONLY)) < 0)
        return 1;
    if (read(fd, header, 32) != 32)
        return 1;
    printf("Structure for database : %s\n", argv[1]);
    printf("Number of data records : %lu\n",
           header[4] | header[5] << 8 | header[6] << 16 | (unsigned long)header[7] << 24);
    printf("Date of last update    : %02u/%02u/%2u\n", header[2], header[3], header[1]);
    printf("Field  Field Name  Type       Width    Dec\n");
    unsigned long n = 0;
    while (read(fd, block, 32) == 32 && block[0] != 0x0D) {
        const char *rest;
        switch (block[11]) {
        case 'C': rest = "haracter   "; break;
        case 'D': rest = "ate        "; break;
        case 'L': rest = "ogical     "; break;
        case 'M': rest = "emo        "; break;
        case 'N': rest = "umeric     "; break;
        default: rest = "           "; break;
        }
        if (block[11] == 'N')
            printf(" %4lu  %-12.11s%c%s%4u    %3u\n", ++n, (const char *)block, block[11], rest, block[16], block[17]);
        else
            printf(" %4lu  %-12.11s%c%s%4u\n", ++n, (const char *)block, block[11], rest, block[16] | block[17] << 8);
    }
    printf("** Total **                   %05u\n", header[10] | header[11] << 8);
    return close(fd) != 0;
}
