/* Writes the benchmark's tables into the directory given as the only argument. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Writes the 32 bytes that open a table. The caller must follow them with exactly `fields` calls
   of field() and one 0x0D, because the header length stored here already counts them. */
static void header(FILE *f, unsigned long records, unsigned fields, unsigned recordLength)
{
    unsigned char h[32] = {0x03, 124, 12, 22};
    /* Six fields give 32 + 192 + 1 = 225; 255 fields give 8193, stored low byte first as 0x01
       0x20. */
    unsigned headerLength = 32 + 32 * fields + 1;
    for (int i = 0; i < 4; ++i)
        h[4 + i] = (unsigned char)(records >> (8 * i));
    h[8] = (unsigned char)headerLength, h[9] = (unsigned char)(headerLength >> 8);
    h[10] = (unsigned char)recordLength, h[11] = (unsigned char)(recordLength >> 8);
    fwrite(h, 1, 32, f);
}

static void field(FILE *f, const char *name, char type, unsigned char width, unsigned char decimals)
{
    unsigned char d[32] = {0};
    size_t length = strlen(name);
    /* A shorter name keeps the zeros after it as padding; one of 11 bytes or more fills the space
       with no terminator. */
    memcpy(d, name, length < 11 ? length : 11);
    d[11] = (unsigned char)type, d[16] = width, d[17] = decimals;
    fwrite(d, 1, 32, f);
}

/* Ends the process with status 1 on failure, so callers use the stream unchecked. The directory
   must already exist. */
static FILE *create(const char *directory, const char *name)
{
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", directory, name);
    FILE *f = fopen(path, "wb");
    if (!f) {
        perror(path);
        exit(1);
    }
    return f;
}

static void wide(const char *directory, const char *name, unsigned fields)
{
    static const char types[] = "CNDLMF";
    FILE *f = create(directory, name);
    /* One byte leads each record, before the 10 of each field: 128 fields make 1281 bytes. */
    header(f, 1000, fields, 1 + 10 * fields);
    for (unsigned i = 0; i < fields; ++i) {
        char fieldName[16];
        snprintf(fieldName, sizeof fieldName, "FIELD_%u", i + 1);
        field(f, fieldName, types[i % 6], 10, types[i % 6] == 'N' ? 2 : 0);
    }
    fputc(0x0D, f);
    for (unsigned long r = 0; r < 1000UL * (1 + 10 * fields); ++r)
        fputc(r % 53 == 0 ? ' ' : 'x', f);
    fputc(0x1A, f);
    fclose(f);
}

static void sixFields(const char *directory, const char *name, unsigned long records)
{
    FILE *f = create(directory, name);
    /* 53 is that leading byte plus the widths below: 1 + 20 + 8 + 1 + 10 + 9 + 4. */
    header(f, records, 6, 53);
    field(f, "NAME", 'C', 20, 0);
    field(f, "BIRTHDAY", 'D', 8, 0);
    field(f, "MARRIED", 'L', 1, 0);
    field(f, "NOTES", 'M', 10, 0);
    field(f, "SALARY", 'N', 9, 2);
    field(f, "RATING", 'F', 4, 0);
    fputc(0x0D, f);
    static const char record[] = " Ada Almeida         19300101T           1200.00 0.0";
    for (unsigned long r = 0; r < records; ++r)
        fwrite(record, 1, 53, f);
    fputc(0x1A, f);
    fclose(f);
}

/* 64 MiB of pseudo-random bytes with no 0x0D at the start of any block. */
static void noise(const char *directory, const char *name)
{
    FILE *f = create(directory, name);
    /* A fixed seed makes the file the same on every run. */
    unsigned long long state = 0x9E3779B97F4A7C15ULL;
    unsigned char block[32];
    for (unsigned long b = 0; b < 64UL * 1024 * 1024 / 32; ++b) {
        for (int i = 0; i < 32; ++i) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            /* The top byte is taken because the low bits of such a generator, modulo a power of
               two, repeat after short periods. */
            block[i] = (unsigned char)(state >> 56);
        }
        /* A reader taking 32 bytes at a time would stop at a leading 0x0D; without one it goes
           through the whole file. */
        if (block[0] == 0x0D)
            block[0] = 0x0E;
        fwrite(block, 1, 32, f);
    }
    fclose(f);
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: make_tables DIRECTORY\n");
        return 2;
    }
    sixFields(argv[1], "SIX.DBF", 10);
    wide(argv[1], "WIDE128.DBF", 128);
    wide(argv[1], "WIDE255.DBF", 255);
    sixFields(argv[1], "MILLION.DBF", 1000000);
    noise(argv[1], "NOISE.BIN");
    return 0;
}
