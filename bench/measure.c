/*
 * Times whole processes: measure PAIRS BATCH A... -- B...
 * Each pair runs command A BATCH times, then command B BATCH times (the order
 * turns round every pair), with standard output on /dev/null. It prints the
 * median over the pairs of time(A) / time(B), the median time of one run of
 * each in microseconds, and the peak resident set size of each in KiB.
 *
 * The peak is the program's own: its VmHWM, read from /proc while it is
 * stopped at its exit under ptrace. (What wait4 reports also counts the
 * pages of the process it was spawned from, before the exec.)
 */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* Runs `command` once, stopped at its exit; yields its VmHWM in KiB. */
static long peak(char **command)
{
    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        ptrace(PTRACE_TRACEME, 0, NULL, NULL);
        execv(command[0], command);
        _exit(127);
    }
    int status;
    long kib = -1;
    waitpid(child, &status, 0); /* stopped at the exec */
    ptrace(PTRACE_SETOPTIONS, child, NULL, (void *)PTRACE_O_TRACEEXIT);
    ptrace(PTRACE_CONT, child, NULL, NULL);
    while (waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            char path[64], line[256];
            snprintf(path, sizeof path, "/proc/%d/status", (int)child);
            FILE *file = fopen(path, "r");
            while (file && fgets(line, sizeof line, file))
                if (sscanf(line, "VmHWM: %ld", &kib) == 1)
                    break;
            if (file)
                fclose(file);
        }
        ptrace(PTRACE_CONT, child, NULL, (void *)(long)(WIFSTOPPED(status) && WSTOPSIG(status) != SIGTRAP ? WSTOPSIG(status) : 0));
    }
    return kib;
}

/* Runs `command` `count` times; yields the seconds taken. */
static double batch(char **command, int count)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    double start = now();
    for (int i = 0; i < count; ++i) {
        pid_t child;
        if (posix_spawn(&child, command[0], &actions, NULL, command, environ) != 0) {
            perror(command[0]);
            exit(1);
        }
        int status;
        if (waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            fprintf(stderr, "%s failed\n", command[0]);
            exit(1);
        }
    }
    double taken = now() - start;
    posix_spawn_file_actions_destroy(&actions);
    return taken;
}

static int ascending(const void *a, const void *b)
{
    double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

static double median(double *values, int count)
{
    qsort(values, (size_t)count, sizeof *values, ascending);
    return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

int main(int argc, char **argv)
{
    if (argc < 6) {
        fprintf(stderr, "usage: measure PAIRS BATCH A... -- B...\n");
        return 2;
    }
    int pairs = atoi(argv[1]), count = atoi(argv[2]);
    char **a = argv + 3, **b = NULL;
    for (char **word = a; *word; ++word)
        if (strcmp(*word, "--") == 0) {
            *word = NULL;
            b = word + 1;
            break;
        }
    if (!b || !*b || pairs < 1 || count < 1) {
        fprintf(stderr, "usage: measure PAIRS BATCH A... -- B...\n");
        return 2;
    }
    double *ratios = calloc((size_t)pairs, sizeof *ratios);
    double *timesA = calloc((size_t)pairs, sizeof *timesA);
    double *timesB = calloc((size_t)pairs, sizeof *timesB);
    batch(a, 3); /* warm the caches */
    batch(b, 3);
    for (int p = 0; p < pairs; ++p) {
        double ta, tb;
        if (p % 2 == 0) {
            ta = batch(a, count);
            tb = batch(b, count);
        } else {
            tb = batch(b, count);
            ta = batch(a, count);
        }
        ratios[p] = ta / tb;
        timesA[p] = ta / count * 1e6;
        timesB[p] = tb / count * 1e6;
    }
    printf("%.3f %.1f %.1f %ld %ld\n", median(ratios, pairs), median(timesA, pairs), median(timesB, pairs), peak(a),
           peak(b));
    return 0;
}
